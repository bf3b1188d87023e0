/*
 * Checks that the special folder lookup matches the shell's own answers, that scoped overrides
 * stack and restore the earlier value, and that the module path helpers name the running test
 * program.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include "common/installpaths.h"
#include "common/specialfolders.h"
#include "support/testutil.h"

using UtilFunc::GetSpecialFolder;
using UtilFunc::SpecialFolder;

TEST(SpecialFolders, AreTheShellsFolders) {
  const struct {
    SpecialFolder which;
    int csidl;
    DWORD flags;
  } cases[] = {
      {SpecialFolder::CommonDocuments, CSIDL_COMMON_DOCUMENTS, SHGFP_TYPE_CURRENT},
      {SpecialFolder::ProgramFilesX86, CSIDL_PROGRAM_FILESX86, SHGFP_TYPE_CURRENT},
      {SpecialFolder::CommonDesktop, CSIDL_COMMON_DESKTOPDIRECTORY, SHGFP_TYPE_CURRENT},
      {SpecialFolder::CommonPrograms, CSIDL_COMMON_PROGRAMS, SHGFP_TYPE_DEFAULT},
      {SpecialFolder::RoamingAppData, CSIDL_APPDATA, SHGFP_TYPE_CURRENT},
  };
  // Only CommonPrograms is compared against the shell's default path; the other folders use the
  // current one.
  for (const auto& c : cases) {
    wchar_t buf[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, c.flags, buf), S_OK) << c.csidl;
    EXPECT_EQ(GetSpecialFolder(c.which), buf) << c.csidl;
  }
}

TEST(SpecialFolders, OverridesNestAndGoBack) {
  const std::wstring real = GetSpecialFolder(SpecialFolder::RoamingAppData);
  {
    // Overrides nest per folder. Leaving the inner scope brings back the outer value and leaving
    // the outer one brings back the real folder, while other folders keep their own paths
    // throughout.
    UtilFunc::CSpecialFolderOverride outer(SpecialFolder::RoamingAppData, L"C:\\outer");
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::RoamingAppData), L"C:\\outer");
    {
      UtilFunc::CSpecialFolderOverride inner(SpecialFolder::RoamingAppData, L"C:\\inner");
      EXPECT_EQ(GetSpecialFolder(SpecialFolder::RoamingAppData), L"C:\\inner");
      EXPECT_NE(GetSpecialFolder(SpecialFolder::CommonDesktop), L"C:\\inner");
    }
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::RoamingAppData), L"C:\\outer");
  }
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::RoamingAppData), real);
}

TEST(SpecialFolders, RunningModule) {
  const std::wstring path = UtilFunc::ModulePath();
  // The module path is compared with SamePath rather than for plain equality. The folder must
  // equal testutil::ModuleDir() exactly, including any trailing separator.
  EXPECT_TRUE(UtilFunc::SamePath(path, testutil::ModuleDir() + L"test_common.exe"));
  EXPECT_EQ(UtilFunc::ModuleFolder(), testutil::ModuleDir());
}
