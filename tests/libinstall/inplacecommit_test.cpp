#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/installpaths.h"
#include "common/sleeper.h"
#include "libinstall/inplacecommit.h"
#include "payloadfixture.h"
#include "support/testutil.h"

using payloadtest::ReadTree;
using payloadtest::Tree;

namespace {

class InPlaceCommit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installed folder: a file the new version replaces, two it shares,
    // a stale file and a stale folder.
    for (const auto& file : Tree{{L"a.txt", "old a"},
                                 {L"keep.txt", "kept"},
                                 {L"stale.txt", "stale"},
                                 {L"gone\\s.txt", "stale too"},
                                 {L"sub\\k2.txt", "kept too"}})
      ASSERT_TRUE(testutil::WriteFileMkdirs(installed_ + file.first, file.second));
    // The new version's files that differ, and an empty folder of it.
    for (const auto& file : Tree{{L"a.txt", "new a"}, {L"new\\n.txt", "added"}, {L"sub\\n2.txt", "added too"}})
      ASSERT_TRUE(testutil::WriteFileMkdirs(staging_ + file.first, file.second));
    ASSERT_TRUE(CreateDirectoryW((staging_ + L"empty").c_str(), nullptr));
  }

  std::vector<std::wstring> Keep(const std::wstring& target) const {
    std::vector<std::wstring> keep = {target + L"keep.txt", target + L"SUB\\k2.txt"};
    std::sort(keep.begin(), keep.end(), UtilFunc::PathLess);
    return keep;
  }

  testutil::CTempDir tmp_;
  std::wstring installed_ = tmp_.path() + L"1.0N\\", target_ = tmp_.path() + L"2.0N\\",
               staging_ = tmp_.path() + L"staging\\", aside_ = tmp_.path() + L"{Removing}0\\";
};

const Tree kNewVersion = {{L"a.txt", "new a"},           {L"keep.txt", "kept"}, {L"new\\", ""},
                          {L"new\\n.txt", "added"},      {L"sub\\", ""},        {L"sub\\k2.txt", "kept too"},
                          {L"sub\\n2.txt", "added too"}, {L"empty\\", ""}};

TEST_F(InPlaceCommit, TakesTheFolderKeepsTheSharedAndSetsAsideTheRest) {
  CInPlaceCommit commit(target_, aside_);
  ASSERT_TRUE(commit.TakeFolder(installed_));
  ASSERT_TRUE(commit.Commit(staging_, Keep(target_), nullptr));
  EXPECT_EQ(ReadTree(target_), kNewVersion);
  EXPECT_FALSE(testutil::Exists(installed_));
  EXPECT_TRUE(commit.SetAnythingAside());
  const Tree aside = {{L"a.txt", "old a"}, {L"gone\\", ""}, {L"gone\\s.txt", "stale too"}, {L"stale.txt", "stale"}};
  EXPECT_EQ(ReadTree(aside_), aside);
  // Only the empty folders stay in the staging folder.
  for (const auto& entry : ReadTree(staging_))
    EXPECT_EQ(entry.first.back(), L'\\') << testing::PrintToString(entry.first);
}

// A stop (or a failure) at any step puts every file back: the installed
// folder and the staging folder as they were, nothing set aside.
TEST_F(InPlaceCommit, UndoAfterAStopAtEveryStepRestoresBothFolders) {
  const Tree installed = ReadTree(installed_), staging = ReadTree(staging_);
  for (int stopAt = 0;; ++stopAt) {
    SCOPED_TRACE(stopAt);
    int calls = 0;
    CInPlaceCommit commit(target_, aside_);
    ASSERT_TRUE(commit.TakeFolder(installed_));
    if (commit.Commit(staging_, Keep(target_), [&] { return calls++ == stopAt; })) {
      EXPECT_GT(stopAt, 3);
      break;
    }
    EXPECT_EQ(commit.Error(), static_cast<DWORD>(ERROR_CANCELLED));
    commit.Undo();
    EXPECT_EQ(ReadTree(installed_), installed);
    EXPECT_EQ(ReadTree(staging_), staging);
    EXPECT_FALSE(testutil::Exists(target_));
    EXPECT_FALSE(testutil::Exists(aside_));
  }
}

class CCountWaits : public UtilFunc::ISleeper {
 public:
  void Sleep(DWORD) override { ++waits; }
  int waits = 0;
};

// A file that cannot be set aside (held without delete sharing) fails the
// commit with the system's reason after a few tries; undone, the version is
// whole again.
TEST_F(InPlaceCommit, AHeldFileFailsAndTheUndoRestoresTheFolder) {
  CCountWaits sleeper;
  UtilFunc::CSleeperScope scope(&sleeper);
  const Tree installed = ReadTree(installed_);
  HANDLE held = CreateFileW((installed_ + L"gone\\s.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  CInPlaceCommit commit(installed_, aside_);
  EXPECT_FALSE(commit.Commit(staging_, Keep(installed_), nullptr));
  EXPECT_NE(commit.Error(), 0u);
  EXPECT_NE(commit.FailedPath().find(L"s.txt"), std::wstring::npos);
  EXPECT_GT(sleeper.waits, 1);
  commit.Undo();
  CloseHandle(held);
  EXPECT_EQ(ReadTree(installed_), installed);
  EXPECT_FALSE(testutil::Exists(aside_));
}

}  // namespace
