/*
 * Feeds ReadInstalledVersion a Corvo.ini per case and expects the [Common] Version value back only
 * when it is a single folder name, otherwise an empty string.
 */
#include <gtest/gtest.h>

#include "libinstall/installedversion.h"
#include "support/testutil.h"

using testutil::CTempDir;

namespace {

TEST(ReadInstalledVersion, AcceptsOnlyAFolderName) {
  CTempDir dir;
  struct {
    const char* ini;
    const wchar_t* version;
  } cases[] = {
      {"[Common]\r\nVersion=10.01.07C\r\n", L"10.01.07C"},
      {"[Common]\r\nVersion=..\r\n", L""},
      {"[Common]\r\nVersion=a\\b\r\n", L""},
      {"[Common]\r\nVersion=a/b\r\n", L""},
      {"[Other]\r\nVersion=1\r\n", L""},
  };
  for (const auto& c : cases) {
    // Each case overwrites the same file in one temp folder, so no case sees an earlier case's
    // content.
    ASSERT_TRUE(testutil::WriteFile(dir / L"Corvo.ini", c.ini));
    EXPECT_EQ(ReadInstalledVersion(dir.path()), c.version) << c.ini;
  }
}

}  // namespace
