// COM and GDI+ for every skinui test, as the programs start them.
#include <windows.h>
#include "skinui/gdiplusinc.h"
#include <gtest/gtest.h>

#include "skinui/dpiscale.h"

namespace {

class CUiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    OleInitialize(nullptr);
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    // Geometry is written for 100 per cent whatever the screen says.
    OverrideDpiPercent(100);
  }
  void TearDown() override {
    Gdiplus::GdiplusShutdown(token_);
    OleUninitialize();
  }

 private:
  ULONG_PTR token_ = 0;
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CUiEnvironment);

}  // namespace
