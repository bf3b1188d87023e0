#include <gtest/gtest.h>

#include "common/commandline.h"

namespace {

struct Case {
  const wchar_t* line;
  std::map<std::wstring, std::wstring> expected;
};

const wchar_t kPf[] = L"C:\\Program Files\\Tarrow";

const Case kCases[] = {
    {L"/S", {{L"S", L"1"}}},
    {L"-S", {{L"S", L"1"}}},
    {L"/s", {{L"s", L"1"}}},  // names are case-sensitive: not the silent switch
    {L"/S=0", {{L"S", L"0"}}},
    {L"/S /D=C:\\Apps\\X", {{L"S", L"1"}, {L"D", L"C:\\Apps\\X"}}},
    {L"--S", {{L"-S", L"1"}}},
    {L"/D= /S", {{L"D", L""}, {L"S", L"1"}}},
    {L"/S /D=", {{L"S", L"1"}, {L"D", L""}}},
    {L"/X=a=b", {{L"X=a", L"b"}}},  // a second "=" takes the name again
    // Inside quotes "=" is part of the value.
    {L"/X=\"C:\\a=b\"", {{L"X", L"C:\\a=b"}}},
    {L"word /S", {{L"S", L"1"}}},
    {L"x-y", {{L"y", L"1"}}},
    {L"\"/X=C:\\a b\"", {{L"X", L"C:\\a"}}},  // a quote before the "/" does not count
    {L"/X=\"C:\\open", {}},                   // still in quotes at the end: dropped
    {L"/S /S=2", {{L"S", L"2"}}},             // the last occurrence wins
    {L"/", {{L"", L"1"}}},
    {L"", {}},

    // The install folder, as installers of this kind are scripted: unquoted
    // with blanks up to the next switch, or the whole switch quoted.
    {L"/S /D=C:\\Program Files\\Tarrow", {{L"S", L"1"}, {L"D", kPf}}},
    {L"/D=C:\\Program Files\\Tarrow /S", {{L"D", kPf}, {L"S", L"1"}}},
    {L"/D=C:\\Program Files\\Tarrow   -S", {{L"D", kPf}, {L"S", L"1"}}},
    {L"/S /D=C:\\Program Files\\Tarrow  ", {{L"S", L"1"}, {L"D", kPf}}},
    {L"\"/D=C:\\Program Files\\Tarrow\" /S", {{L"D", kPf}, {L"S", L"1"}}},
    {L"/S \"/D=C:\\Program Files\\Tarrow\"", {{L"S", L"1"}, {L"D", kPf}}},
    {L"/D=\"C:\\Program Files\\Tarrow\" /S", {{L"D", kPf}, {L"S", L"1"}}},
    {L"/D=\"C:\\a=b\"", {{L"D", L"C:\\a=b"}}},
    {L"/D=\"C:\\open", {}},
    {L"/D=C:\\a=b /S", {{L"D", L"C:\\a=b"}, {L"S", L"1"}}},
    {L"/D=C:\\My-App x/y /G", {{L"D", L"C:\\My-App x/y"}, {L"G", L"1"}}},
    {L"\"/D=C:\\a b", {{L"D", L"C:\\a b"}}},  // no closing quote: up to the end
    {L"/S /D=C:\\x\" y\" /G", {{L"S", L"1"}, {L"D", L"C:\\x y"}, {L"G", L"1"}}},
};

TEST(CommandLine, SwitchTable) {
  for (const Case& c : kCases) {
    CCommandLine cl;
    ASSERT_TRUE(cl.Parse(c.line));
    EXPECT_EQ(cl.Switches(), c.expected) << "line: " << testing::PrintToString(std::wstring(c.line));
    EXPECT_EQ(cl.Raw(), c.line);
  }
}

TEST(CommandLine, NullLineGivesNothing) {
  CCommandLine cl;
  EXPECT_FALSE(cl.Parse(nullptr));
  EXPECT_TRUE(cl.Switches().empty());
}

TEST(CommandLine, ProgramPathIsNotParsed) {
  struct {
    const wchar_t* full;
    const wchar_t* args;
  } cases[] = {
      {L"\"C:\\my-setup\\TarrowSetup.exe\" /S", L"/S"},
      {L"C:\\setup\\TarrowSetup.exe /S /D=C:\\x", L"/S /D=C:\\x"},
      {L"\"C:\\a b\\-S.exe\"", L""},
      {L"TarrowSetup.exe", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandLineArguments(c.full), c.args);

  // A hyphen in a quoted program path would otherwise start a switch that
  // swallows everything up to the first blank outside quotes.
  CCommandLine cl;
  cl.Parse(CommandLineArguments(L"\"C:\\my-dir\\setup.exe\" /S").c_str());
  EXPECT_TRUE(cl.Has(L"S"));
}

}  // namespace

namespace {

// "/LOG" alone asks for the default place, "/LOG=1" for a file named 1.
TEST(CommandLine, ValueWrittenOrBare) {
  struct {
    const wchar_t* line;
    bool hasValue;
    const wchar_t* value;
  } cases[] = {
      {L"/LOG", false, L"1"},
      {L"/LOG=", true, L""},
      {L"/LOG=1", true, L"1"},
      {L"/LOG=\"C:\\my logs\\a.log\" /S", true, L"C:\\my logs\\a.log"},
      {L"/LOG=a.log /LOG", false, L"1"},  // the last occurrence wins, also here
      {L"/D=C:\\x /LOG", false, L"1"},
  };
  for (const auto& c : cases) {
    CCommandLine cl;
    cl.Parse(c.line);
    EXPECT_TRUE(cl.Has(L"LOG")) << testing::PrintToString(std::wstring(c.line));
    EXPECT_EQ(cl.HasValue(L"LOG"), c.hasValue) << testing::PrintToString(std::wstring(c.line));
    EXPECT_EQ(cl.Get(L"LOG"), c.value);
  }
  CCommandLine folder;
  folder.Parse(L"/S /D=C:\\Program Files\\Tarrow");
  EXPECT_TRUE(folder.HasValue(L"D"));
  EXPECT_FALSE(folder.HasValue(L"S"));
}

}  // namespace
