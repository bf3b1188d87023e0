#include <windows.h>

#include "common/log.h"
#include "common/stringtable.h"
#include "installer/dlgfixture.h"
#include "installer/failuretext.h"
#include "installer/freespace.h"

using namespace InstallDlgIds;

namespace {

const ULONGLONG kMB = 1024 * 1024;

// Every cause has its own line on the failure page, and the window's exit
// code; one without advice of its own points at the log, a patch without its
// base names the version to install first.
TEST_F(InstallDlgTest, FailurePageNamesTheCause) {
  const struct {
    FailureCause cause;
    const wchar_t* id;
    int exitCode;
  } cases[] = {
      {FailureCause::DamagedPackage, L"failpackage", 1},
      {FailureCause::DiskFull, L"faildiskfull", 112},
      {FailureCause::NoPermission, L"failpermission", 1},
      {FailureCause::FileInUse, L"failinuse", 32},
      {FailureCause::OutOfMemory, L"failmemory", 1},
      {FailureCause::BaseMissing, L"failpatchbase", 1642},
      {FailureCause::Other, L"failother", 1},
      {FailureCause::None, L"failother", 1},
  };
  StartDefault();
  engine.patchBase = L"10.01.06N";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.id)));
    ASSERT_FALSE(GetString(c.id).empty());
    EXPECT_STREQ(FailureTextId(c.cause), c.id);
    engine.failure = c.cause;
    logic.OnStage(StageFailed);
    EXPECT_EQ(logic.VisiblePage(), PageFailure);
    std::wstring expected = GetString(c.id);
    if (c.cause == FailureCause::Other || c.cause == FailureCause::None) expected += UtilFunc::LogFilePath();
    if (c.cause == FailureCause::BaseMissing) {
      expected = L"此更新需要已安装的Tarrow 10.01.06N，请下载完整安装程序";
    }
    EXPECT_EQ(Find(FailureCauseText)->GetCaption(), expected);
    EXPECT_EQ(logic.ProcessExitCode(), c.exitCode);
    EXPECT_TRUE(Visible(FailureCauseText));
  }
}

// Refused before anything is created, with the volume and both figures in
// whole megabytes: what is needed rounded up, what is free rounded down.
TEST_F(InstallDlgTest, SpaceShortageNamesTheVolumeAndFiguresAndCreatesNothing) {
  system.free = 30 * kMB + 5;
  logic.OnPackageSize(static_cast<uint32_t>(101 * kMB - 7));
  CheckLicense();
  Custom(tmp / L"new\\Tarrow");
  logic.OnCommand(InstallButton);
  EXPECT_EQ(logic.VisiblePage(), PageOptions);
  EXPECT_TRUE(engine.waits.empty());
  ASSERT_EQ(window.texts.size(), 1u);
  const std::wstring volume = tmp.path().substr(0, 3);
  EXPECT_EQ(window.texts[0], GetString(L"spacelack") + L"\n" + volume + L"  所需空间：101 MB  可用空间：30 MB");
  EXPECT_FALSE(testutil::Exists(tmp / L"new"));
}

TEST(FreeSpace, AFolderNotYetCreatedCountsOnItsVolume) {
  testutil::CTempDir tmp;
  ULONGLONG free = 0;
  EXPECT_TRUE(VolumeFreeBytes(tmp / L"a\\b\\c\\", &free));
  EXPECT_GT(free, 0u);
  EXPECT_EQ(NearestExistingFolder(tmp / L"a\\b\\c\\"), tmp.path());
  EXPECT_EQ(VolumeOf(tmp / L"a\\b"), tmp.path().substr(0, 3));
  EXPECT_EQ(NearestExistingFolder(L"relative\\folder"), L"");
}

TEST(FreeSpace, WholeMegabytesNeverReadAsEnough) {
  EXPECT_EQ(NeededMB(0), 0u);
  EXPECT_EQ(NeededMB(1), 1u);
  EXPECT_EQ(NeededMB(kMB), 1u);
  EXPECT_EQ(NeededMB(kMB + 1), 2u);
  EXPECT_EQ(FreeMB(kMB - 1), 0u);
  EXPECT_EQ(FreeMB(2 * kMB), 2u);
}

}  // namespace
