/*
 * Table tests of the install path checks. Each case lists inputs that a function must accept or
 * reject, and the streamed input names the case that failed.
 */
#include <gtest/gtest.h>

#include "common/installpaths.h"

using namespace UtilFunc;

TEST(InstallPaths, SafeFolderNames) {
  // Names that merely contain dots or spaces pass, so "..a" is accepted. The rejected ones are
  // empty, are only dots, or contain a backslash, slash or colon, which is why "..\\.." fails.
  for (const wchar_t* ok : {L"10.01.07C", L"a", L"..a", L"x y"}) EXPECT_TRUE(IsSafeFolderName(ok)) << ok;
  for (const wchar_t* bad : {L"", L".", L"..", L"a\\b", L"a/b", L"C:", L"..\\..", L"\\"})
    EXPECT_FALSE(IsSafeFolderName(bad)) << bad;
}

TEST(InstallPaths, InstallRoots) {
  // A root must be an absolute path on a lettered drive, and one trailing backslash is tolerated.
  // Bare drives, drive-relative paths, paths without a drive, UNC paths, "." or ".." segments,
  // doubled separators, a digit as drive and wildcards all fail.
  for (const wchar_t* ok : {L"C:\\Apps\\Tarrow", L"D:\\O'Neil\\Tarrow\\", L"c:\\x", L"C:\\a b\\c"})
    EXPECT_TRUE(IsValidInstallRoot(ok)) << ok;
  for (const wchar_t* bad : {L"", L"C:", L"C:\\", L"C:\\\\", L"Tarrow", L"\\Tarrow", L"\\\\srv\\share\\x", L"C:Tarrow",
                             L"C:\\..\\x", L"C:\\a\\.", L"C:\\a\\\\b", L"1:\\a", L"C:\\a*"})
    EXPECT_FALSE(IsValidInstallRoot(bad)) << bad;
}

TEST(InstallPaths, OldVersionPattern) {
  // "1x01y07N" and "9 12-03N" match as well as "9.12.03N", so any single character may separate
  // the numbers. A three-digit first group, a letter in a digit place, a lowercase or doubled N, a
  // leading dot or a missing N all fail.
  for (const wchar_t* yes : {L"9.12.03N", L"10.01.05N", L"1x01y07N", L"10.01.07N", L"1010107N", L"9 12-03N"})
    EXPECT_TRUE(IsOldVersionFolderName(yes)) << yes;
  for (const wchar_t* no : {L"10.01.07C", L"100.01.07N", L"10.01.07n", L"10.01.07N.old", L"", L"a.12.03N", L"9.1a.03N",
                            L"9.12.0bN", L"9.12.03NN", L".9.12.03N", L"9.12.03"})
    EXPECT_FALSE(IsOldVersionFolderName(no)) << no;
}

// The cases cover these rules. The comparison ignores case, and a path equal to its base is not
// below it, even with a trailing "\\" or "\\.". ".." segments that climb back out are rejected,
// and "TarrowX" is not mistaken for a child of "Tarrow". A forward slash counts as a separator,
// and an empty path or base is never below.
TEST(InstallPaths, StrictlyBelow) {
  struct {
    const wchar_t* path;
    const wchar_t* base;
    bool below;
  } cases[] = {
      {L"C:\\Apps\\Tarrow\\10.01.07C", L"C:\\Apps\\Tarrow", true},
      {L"c:\\apps\\tarrow\\x\\", L"C:\\Apps\\Tarrow\\", true},
      {L"C:\\Apps\\Tarrow", L"C:\\Apps\\Tarrow", false},
      {L"C:\\Apps\\Tarrow\\", L"C:\\Apps\\Tarrow", false},
      {L"C:\\Apps\\Tarrow\\.", L"C:\\Apps\\Tarrow", false},
      {L"C:\\Apps\\Tarrow\\..\\Other", L"C:\\Apps\\Tarrow", false},
      {L"C:\\Apps\\Tarrow\\a\\..\\..\\x", L"C:\\Apps\\Tarrow", false},
      {L"C:\\Apps\\TarrowX\\a", L"C:\\Apps\\Tarrow", false},
      {L"C:\\Apps\\Tarrow/a", L"C:\\Apps\\Tarrow", true},
      {L"", L"C:\\Apps", false},
      {L"C:\\Apps\\x", L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsStrictlyBelow(c.path, c.base), c.below) << c.path << " / " << c.base;
}
