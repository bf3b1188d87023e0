/*
 * Tests the lookup of the default and silent install folders against a registry key of the tests'
 * own under HKEY_LOCAL_MACHINE, plus the check of a folder given with /D. Before each case,
 * TearDown removes the key from both the 32-bit and 64-bit views; the case then writes at most one
 * Path value and calls the function. Fallback is the Program Files install root with a trailing
 * backslash, while SilentInstallRoot's fallback is that root without one. Writing the key needs
 * rights to HKEY_LOCAL_MACHINE, and SetPath's assertions fail without them.
 */
#include <windows.h>

#include <functional>

#include <gtest/gtest.h>

#include "common/handles.h"
#include "installer/installfolder.h"
#include "support/testutil.h"

namespace {

// A key of the tests' own, so the real App Paths entry is never touched.
const wchar_t kKey[] = L"Software\\TarrowTests\\App Paths\\Corvo.exe";

// Opens read-only in the given view; CRegKey owns the handle it receives.
bool KeyExists(REGSAM view) {
  UtilFunc::CRegKey key;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | view, key.receive()) == ERROR_SUCCESS;
}

// Creates the key in the given view if needed; either assertion ends the calling lambda only.
void SetPath(REGSAM view, DWORD type, const void* data, DWORD size) {
  UtilFunc::CRegKey key;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, key.receive(), nullptr),
      ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key.get(), L"Path", 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
}

// The size is in bytes and includes the terminating null.
void SetText(REGSAM view, DWORD type, const std::wstring& text) {
  SetPath(view, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

class DefaultPathTest : public ::testing::Test {
 protected:
  // Deletes the key in both views and ignores the result, so it is also called between cases when
  // the key may be absent.
  void TearDown() override {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, view, 0);
  }
  std::wstring Fallback() { return ProgramFilesInstallRoot() + L"\\"; }
  testutil::CTempDir tmp;
};

TEST_F(DefaultPathTest, FallbackIsProgramFilesTarrow) {
  const std::wstring fallback = Fallback();
  EXPECT_GT(fallback.size(), 10u);
  EXPECT_EQ(fallback.substr(fallback.size() - 8), L"\\Tarrow\\");
}

// Only a string or expand-string Path in the 32-bit view that names an existing folder is used,
// with surrounding quotes removed and no trailing backslash added. Variables are not expanded, and
// a missing folder, a file, an empty string, a DWORD, a 64-bit-only entry or no key all give the
// fallback.
TEST_F(DefaultPathTest, PreviousFolderFromThe32BitView) {
  const std::wstring folder = tmp / L"Old Install";
  CreateDirectoryW(folder.c_str(), nullptr);
  struct Case {
    const char* name;
    std::function<void()> write;
    std::wstring expected;
  } cases[] = {
      {"String", [&] { SetText(KEY_WOW64_32KEY, REG_SZ, folder); }, folder},
      {"Quoted", [&] { SetText(KEY_WOW64_32KEY, REG_SZ, L"\"" + folder + L"\""); }, folder},
      {"ExpandString", [&] { SetText(KEY_WOW64_32KEY, REG_EXPAND_SZ, folder); }, folder},
      {"NotExpanded", [&] { SetText(KEY_WOW64_32KEY, REG_EXPAND_SZ, L"%TEMP%"); }, Fallback()},
      {"MissingFolder", [&] { SetText(KEY_WOW64_32KEY, REG_SZ, tmp / L"gone"); }, Fallback()},
      {"AFile",
       [&] {
         testutil::WriteFile(tmp / L"file", "x");
         SetText(KEY_WOW64_32KEY, REG_SZ, tmp / L"file");
       },
       Fallback()},
      {"Empty", [&] { SetText(KEY_WOW64_32KEY, REG_SZ, L""); }, Fallback()},
      {"WrongType",
       [&] {
         DWORD n = 1;
         SetPath(KEY_WOW64_32KEY, REG_DWORD, &n, sizeof(n));
       },
       Fallback()},
      {"Only64BitView", [&] { SetText(KEY_WOW64_64KEY, REG_SZ, folder); }, Fallback()},
      {"NoKey", [] {}, Fallback()},
  };
  for (const Case& c : cases) {
    TearDown();
    c.write();
    EXPECT_EQ(GetDefaultInstallPath(kKey), c.expected) << c.name;
  }
}

// Looking up the folder must leave no key behind in either view.
TEST_F(DefaultPathTest, LookingCreatesNoKey) {
  ASSERT_FALSE(KeyExists(KEY_WOW64_32KEY));
  GetDefaultInstallPath(kKey);
  EXPECT_FALSE(KeyExists(KEY_WOW64_32KEY));
  EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY));
}

// A silent install without /D upgrades in place only where an installation
// really is: the entry's folder with its Corvo.ini.
TEST_F(DefaultPathTest, SilentRootIsTheInstallationWithItsIni) {
  // A folder with Corvo.ini counts whether or not the entry ends in a backslash, and the result
  // always ends in one. A folder without the ini, a missing folder or no entry gives the bare
  // Program Files root.
  const std::wstring installed = tmp / L"Apps\\Tarrow";
  ASSERT_TRUE(testutil::WriteFileMkdirs(installed + L"\\Corvo.ini", "[Common]\r\n"));
  const std::wstring bare = tmp / L"Bare";
  CreateDirectoryW(bare.c_str(), nullptr);
  const std::wstring programFiles = ProgramFilesInstallRoot();
  struct {
    std::wstring entry;  // empty: no entry
    std::wstring expected;
  } cases[] = {
      {installed, installed + L"\\"},
      {installed + L"\\", installed + L"\\"},
      {bare, programFiles},
      {tmp / L"gone", programFiles},
      {L"", programFiles},
  };
  for (const auto& c : cases) {
    TearDown();
    if (!c.entry.empty()) SetText(KEY_WOW64_32KEY, REG_SZ, c.entry);
    EXPECT_EQ(SilentInstallRoot(kKey), c.expected) << testing::PrintToString(c.entry);
  }
}

// Absolute local folders pass with or without a trailing backslash, even if they do not exist yet.
// Relative paths, a drive root, a bare drive, UNC paths, paths with "..", and an existing file are
// refused.
TEST_F(DefaultPathTest, UsableFolderForD) {
  testutil::WriteFile(tmp / L"file", "x");
  struct {
    std::wstring folder;
    bool usable;
  } cases[] = {
      {L"C:\\Apps\\Tarrow", true},
      {L"C:\\Apps\\Tarrow\\", true},
      {tmp / L"new folder", true},
      {L"Apps\\Tarrow", false},
      {L"C:\\", false},
      {L"C:", false},
      {L"\\\\server\\share\\Tarrow", false},
      {L"C:\\a\\..\\b", false},
      {tmp / L"file", false},
  };
  for (const auto& c : cases) EXPECT_EQ(UsableInstallFolder(c.folder), c.usable) << testing::PrintToString(c.folder);
}

}  // namespace
