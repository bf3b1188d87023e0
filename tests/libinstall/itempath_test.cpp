#include <gtest/gtest.h>

#include <windows.h>

#include "libinstall/itempath.h"
#include "support/testutil.h"

namespace {

struct NameCase {
  const wchar_t* name;
  bool safe;
};

TEST(ArchiveItemName, RelativePlainNamesOnly) {
  const NameCase cases[] = {
      {L"a.txt", true},
      {L"bin\\tool.dll", true},
      {L"bin/tool.dll", true},
      {L"../Corvo.exe", true},
      {L"..\\Corvo.exe", true},
      {L"../sub/x.txt", true},
      {L"\x6587\x6863/\x8bf4\x660e.txt", true},
      {L"", false},
      {L"..", false},
      {L"../", false},
      {L"../../x", false},
      {L"a/../../x", false},
      {L"a/../x", false},
      {L"../a/../x", false},
      {L"/abs", false},
      {L"\\abs", false},
      {L"\\\\server\\share\\x", false},
      {L"//server/share/x", false},
      {L"C:\\x", false},
      {L"C:x", false},
      {L"x:stream", false},
      {L"a//b", false},
      {L"a\\\\b", false},
      {L"a/", false},
      {L"./x", false},
      {L"a/./x", false},
      {L"...", false},
      {L"x.", false},
      {L"x ", false},
      {L"a*b", false},
      {L"a\x01", false},
  };
  // PrintToString prints the wide name legibly on failure, since some names hold control or
  // non-ASCII characters.
  for (const auto& c : cases)
    EXPECT_EQ(c.safe, UtilFunc::IsSafeArchiveItemName(c.name)) << testing::PrintToString(c.name);
}

TEST(ArchiveItemName, ResolvesInsideTheInstallRoot) {
  std::wstring path;
  ASSERT_TRUE(UtilFunc::ResolveArchiveItemPath(L"C:\\inst\\stage\\", L"bin/a.dll", &path));
  EXPECT_EQ(L"C:\\inst\\stage\\bin\\a.dll", path);
  // With no trailing backslash the base is still a folder: stage is its last component, so ../
  // lands in inst.
  ASSERT_TRUE(UtilFunc::ResolveArchiveItemPath(L"C:\\inst\\stage", L"../Corvo.exe", &path));
  EXPECT_EQ(L"C:\\inst\\Corvo.exe", path);
  ASSERT_TRUE(UtilFunc::ResolveArchiveItemPath(L"C:\\stage\\", L"../x", &path));
  EXPECT_EQ(L"C:\\x", path);
  // A drive root has no parent to put "../" items in.
  EXPECT_FALSE(UtilFunc::ResolveArchiveItemPath(L"C:\\", L"../x", &path));
  // Even a well-formed base admits neither two levels up nor an absolute name.
  EXPECT_FALSE(UtilFunc::ResolveArchiveItemPath(L"C:\\inst\\stage\\", L"../../x", &path));
  EXPECT_FALSE(UtilFunc::ResolveArchiveItemPath(L"C:\\inst\\stage\\", L"C:\\x", &path));
}

TEST(FolderTree, MakesMissingParentsAndRefusesAFileInTheWay) {
  testutil::CTempDir dir;
  ASSERT_TRUE(testutil::WriteFile(dir / L"file", "x"));
  EXPECT_TRUE(UtilFunc::CreateFolderTree(dir / L"a\\b\\c"));
  EXPECT_TRUE(testutil::IsDir(dir / L"a\\b\\c"));
  EXPECT_TRUE(UtilFunc::CreateFolderTree(dir / L"a\\b\\"));          // there already
  // The first two characters of the temp path are its drive, such as C:, which already exists.
  EXPECT_TRUE(UtilFunc::CreateFolderTree(dir.path().substr(0, 2)));  // the drive itself
  for (const wchar_t* blocked : {L"file", L"file\\sub"}) {
    // Clearing the last error first makes the nonzero check below show that this call set one.
    SetLastError(0);
    EXPECT_FALSE(UtilFunc::CreateFolderTree(dir / blocked)) << testing::PrintToString(blocked);
    EXPECT_NE(0u, GetLastError());
  }
  EXPECT_FALSE(testutil::IsDir(dir / L"file"));
}

}  // namespace
