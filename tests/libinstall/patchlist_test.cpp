/*
 * Tests for ParsePatchList. It reads a text list whose first line names a base version and whose
 * other lines each give a decimal size, a 64-digit lowercase SHA-256 in hex and a relative path.
 * The first test checks that these fields land in PatchList and its items, and how items that
 * start with ".." resolve. The second feeds a table of cut-off, malformed or unsafe lists and
 * requires each one to be refused with an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "libinstall/patchlist.h"

namespace {

// Its first hex pair, 88, becomes sha256[0] and its last pair, c3, becomes sha256[31], so the
// first test checks the hash at both ends.
const std::string kHash = "88d1bf216a4a23b8ef0ad575bf91511a3929458e2babeed31ff8a89f7c5dbac3";

TEST(PatchList, ReadsTheBaseAndEveryItem) {
  PatchList list;
  std::string error;
  ASSERT_TRUE(ParsePatchList(
      "base 10.01.07N\n16 " + kHash + " CorvoX.dll\n2688895 " + kHash + " new folder/added file.txt\n", &list, &error))
      << error;
  EXPECT_EQ(list.base, L"10.01.07N");
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(list.items[0].size, 16u);
  // The space in the path survives parsing, and the forward slash is stored as a backslash.
  EXPECT_EQ(list.items[1].path, L"new folder\\added file.txt");
  EXPECT_EQ(list.items[1].size, 2688895u);
  EXPECT_EQ(list.items[0].sha256[0], 0x88);
  EXPECT_EQ(list.items[0].sha256[31], 0xc3);
  // A root item, either separator, lands beside the version folder.
  ASSERT_TRUE(
      ParsePatchList("base 1\n16 " + kHash + " ../Uninstall.exe\n16 " + kHash + " ..\\cache\\a.dat\n", &list, &error))
      << error;
  EXPECT_TRUE(list.items[0].InRoot());
  // A leading ".." step, with either separator, marks a root item: the step is dropped and the
  // rest joins the parent of the given folder, so "..\cache\a.dat" below "...\1\" gives
  // "...\cache\a.dat".
  EXPECT_EQ(list.items[0].PathBelow(L"C:\\Tarrow\\1\\"), L"C:\\Tarrow\\Uninstall.exe");
  EXPECT_EQ(list.items[1].PathBelow(L"C:\\Tarrow\\1\\"), L"C:\\Tarrow\\cache\\a.dat");
  // This also passes if the parse is refused; what it pins is that a nested path with no ".." is
  // not a root item.
  EXPECT_FALSE(ParsePatchList("base 1\n16 " + kHash + " a/b.txt\n", &list, &error) && list.items[0].InRoot());
  // A base alone is a patch that takes nothing from it.
  EXPECT_TRUE(ParsePatchList("base 1.0\n", &list, &error));
  EXPECT_TRUE(list.items.empty());
}

TEST(PatchList, RefusesWhatIsNotAWholeSafeList) {
  const std::string item = "16 " + kHash + " ";
  // The table shows that every line, the last included, must end in a bare "\n", that a base must
  // be one plain name, and that two paths differing only in letter case count as the same item.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no base line", item + "a.txt\n"},
      {"base cut off", "base 1.0"},
      {"last item cut off", "base 1.0\n" + item + "a.txt"},
      {"base that leaves the root", "base ..\n"},
      {"base with a folder in it", "base a\\b\n"},
      {"base empty", "base \n"},
      {"size not decimal", "base 1\n1x " + kHash + " a.txt\n"},
      {"size negative", "base 1\n-1 " + kHash + " a.txt\n"},
      {"size past 64 bits", "base 1\n99999999999999999999 " + kHash + " a.txt\n"},
      {"hash upper case", "base 1\n16 88D1" + kHash.substr(4) + " a.txt\n"},
      {"hash short", "base 1\n16 " + kHash.substr(1) + " a.txt\n"},
      {"no path", "base 1\n16 " + kHash + "\n"},
      {"empty path", "base 1\n" + item + "\n"},
      {"parent of the root", "base 1\n" + item + "../../Corvo.exe\n"},
      {"the root itself", "base 1\n" + item + "..\n"},
      {"parent in the middle", "base 1\n" + item + "bin/../../x\n"},
      {"absolute", "base 1\n" + item + "/etc/x\n"},
      {"drive", "base 1\n" + item + "C:\\x\n"},
      {"CRLF line", "base 1\n" + item + "a.txt\r\n"},
      {"invalid UTF-8", "base 1\n" + item + "a\xff.txt\n"},
      {"twice in another case", "base 1\n" + item + "Bin/A.dll\n" + item + "bin/a.dll\n"},
  };
  for (const auto& c : cases) {
    PatchList list;
    std::string error;
    EXPECT_FALSE(ParsePatchList(c.text, &list, &error)) << c.what;
    // A refusal must also explain itself, so a false result with an empty error still fails the
    // case.
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
