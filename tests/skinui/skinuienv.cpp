// COM and GDI+ for every skinui test, as the programs start them.
#include <windows.h>
#include "skinui/gdiplusinc.h"
#include <gtest/gtest.h>

#include <memory>

#include "skinui/dpiscale.h"
#include "skinui/gdiplusstart.h"

namespace {

class CUiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    OleInitialize(nullptr);
    gdiplus_ = std::make_unique<CSWGdiplusStart>();
    // Geometry is written for 100 per cent whatever the screen says.
    OverrideDpiPercent(100);
  }
  void TearDown() override {
    gdiplus_.reset();
    OleUninitialize();
  }

 private:
  std::unique_ptr<CSWGdiplusStart> gdiplus_;
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CUiEnvironment);

}  // namespace
