// The string table and COM for every installer test, as the program loads them.
#include <windows.h>
#include <ole2.h>
#include <gtest/gtest.h>

#include "skinui/dpiscale.h"
#include "skinui/resdoc.h"

namespace {

class CInstallerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    OleInitialize(nullptr);
    OverrideDpiPercent(100);
    ASSERT_TRUE(LoadStringTable());
  }
  void TearDown() override { OleUninitialize(); }
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CInstallerEnvironment);

}  // namespace
