/*
 * Tests macro expansion, document number parsing and the uninstall-entry helpers from
 * entrymacros.h. It also tests CInstallStrategy::LoadStrategyCfg, which reads one section of an
 * XML setup file into an ordered list of strategy objects. CMacroScope sets the install folder and
 * version macros for the span of a test. Kinds names each loaded strategy by its exact dynamic
 * type, so a test can compare kinds and order, then cast to a strategy to read the items it holds.
 */
#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "libinstall/entrymacros.h"
#include "libinstall/installstrategy.h"
#include "libinstall/installstrategydesktopicon.h"
#include "libinstall/installstrategyprocess.h"
#include "libinstall/installstrategyreg.h"
#include "libinstall/installstrategystartmenu.h"
#include "strategy_testutil.h"
#include "support/testutil.h"

using strategytest::CMacroScope;
using testutil::CTempDir;

namespace {

std::vector<std::string> Kinds(const CInstallStrategy& s) {
  std::vector<std::string> kinds;
  for (const auto& strategy : s.Strategies()) {
    const ISetupStrategy& st = *strategy;
    // typeid on the referenced object gives its most-derived type, so a subclass of one of these
    // classes would show as "?".
    if (typeid(st) == typeid(CSetupStrategyForReg))
      kinds.push_back("reg");
    else if (typeid(st) == typeid(CSetupStrategyForProcess))
      kinds.push_back("process");
    else if (typeid(st) == typeid(CSetupStrategyForDesktopIcon))
      kinds.push_back("desktopicon");
    else if (typeid(st) == typeid(CSetupStrategyForStartMenu))
      kinds.push_back("startmenu");
    else
      kinds.push_back("?");
  }
  return kinds;
}

// Kind tags match by exact case. Only lowercase reg, process, desktopicon and startmenu load, so
// Reg, REG and unknown are skipped and the install section gives five strategies, two of them reg.
// A comment between kinds is allowed.
const char kDocument[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<setup>\n"
    "  <install>\n"
    "    <!-- a comment between kinds -->\n"
    "    <reg><item key=\"HKEY_CURRENT_USER\" subkey=\"Software\\$INSTDIR\" name=\"Path\""
    " type=\"REG_SZ\" value=\"$INSTDIR\"/></reg>\n"
    "    <Reg><item key=\"HKEY_CURRENT_USER\" subkey=\"x\"/></Reg>\n"
    "    <REG><item key=\"HKEY_CURRENT_USER\" subkey=\"x\"/></REG>\n"
    "    <unknown><item a=\"1\"/></unknown>\n"
    "    <process><item path=\"$INSTDIR\\Corvo.exe\" param=\"/x '$INSTDIR' '$VERSION'\"/></process>\n"
    "    <desktopicon><item file=\"$INSTDIR\\Corvo.exe\" link=\"T.lnk\" icon=\"$INSTDIR\\i.ico\"/>"
    "</desktopicon>\n"
    "    <startmenu><item file=\"$INSTDIR\\Corvo.exe\" link=\"T\\T.lnk\"/></startmenu>\n"
    "    <reg><item key=\"HKEY_CURRENT_USER\" subkey=\"y\"/></reg>\n"
    "  </install>\n"
    "  <uninstall>\n"
    "    <startmenu><item link=\"T\"/></startmenu>\n"
    "    <file/>\n"
    "  </uninstall>\n"
    "</setup>\n";

}  // namespace

TEST(MacroExpansion, Table) {
  // The table shows that a macro in single quotes comes out in double quotes while an apostrophe
  // inside a value stays. A macro whose value is empty stays as literal text, names are
  // case-sensitive, and adjacent macros each expand.
  struct Case {
    const wchar_t* instDir;
    const wchar_t* version;
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"C:\\T", L"1.02.03", L"$INSTDIR\\$VERSION\\a", L"C:\\T\\1.02.03\\a"},
      {L"C:\\T", L"", L"$INSTDIR\\$VERSION", L"C:\\T\\$VERSION"},
      {L"C:\\T", L"1", L"'$INSTDIR' '$VERSION'", L"\"C:\\T\" \"1\""},
      {L"D:\\O'Neil\\Tarrow", L"", L"'$INSTDIR\\a.exe'", L"\"D:\\O'Neil\\Tarrow\\a.exe\""},
      {L"C:\\T", L"1", L"$instdir $INSTDIR$INSTDIR", L"$instdir C:\\TC:\\T"},
      {L"", L"", L"$INSTDIR", L"$INSTDIR"},
  };
  for (const Case& c : cases) {
    CMacroScope macros(c.instDir, c.version);
    EXPECT_EQ(ExpandMacros(c.in), c.out);
  }
}

// Of two names where one starts the other, the longer is meant.
TEST(MacroExpansion, LongestNameWins) {
  CMacroScope macros(L"C:\\T", L"2");
  // "$INSTALLD" is not a defined name, so the longest name that fits, $INSTALL, expands and the D
  // stays, giving "shortD".
  GetMacroMap()[L"$INSTALL"] = L"short";
  GetMacroMap()[kMacroInstallDate] = L"20261213";
  EXPECT_EQ(ExpandMacros(L"$INSTALLDATE $INSTALL $INSTDIR $INSTALLD"), L"20261213 short C:\\T shortD");
}

TEST(EntryMacros, SizeInWholeKBAndDate) {
  // Bytes are rounded up to whole KB: 1025 gives 2, and 4294967295 / 1024 = 4194303.99… rounds up
  // to 4194304.
  EXPECT_EQ(InstallSizeKB(0), L"0");
  EXPECT_EQ(InstallSizeKB(1), L"1");
  EXPECT_EQ(InstallSizeKB(1024), L"1");
  EXPECT_EQ(InstallSizeKB(1025), L"2");
  EXPECT_EQ(InstallSizeKB(4294967295ull), L"4194304");
  SYSTEMTIME day = {};
  day.wYear = 2026, day.wMonth = 1, day.wDay = 9;
  // Four-digit year, then month and day each padded to two digits.
  EXPECT_EQ(InstallDate(day), L"20260109");
}

TEST(DocumentNumber, Table) {
  struct Case {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"2000", 2000},
      {"  42", 42},
      {"+7", 7},
      {"12ab", 12},
      {"0x10", 0},
      {"abc", 0},
      {"", 0},
      {"-1", 0xFFFFFFFFu},
      {"4294967295", 0xFFFFFFFFu},
      {"99999999999999999999", 0xFFFFFFFFu},
      {"-99999999999999", 0x80000000u},
  };
  // The table pins these rules. Leading blanks and a plus sign are accepted, and reading stops at
  // the first non-digit, so "0x10" gives 0. Text with no digits gives 0. -1 wraps to all ones.
  // Values that are too large saturate at 0xFFFFFFFF, and a large negative one at 0x80000000.
  for (const Case& c : cases) EXPECT_EQ(ParseDocumentNumber(c.text), c.value) << c.text;
}

TEST(LoadStrategyCfg, KindsInDocumentOrderWithMacros) {
  CMacroScope macros(L"D:\\O'Neil\\Tarrow", L"1.02.03");
  // A folder name outside the ANSI code page, and a byte-order mark.
  CTempDir dir;
  // A non-ASCII folder name checks that the path reaches the file unchanged.
  std::wstring folder = dir / testutil::Widen(u8"\u0394\u76ee\u5f55");
  // The file is UTF-8 with a byte-order mark in front, which the loader must accept.
  ASSERT_TRUE(testutil::WriteFileMkdirs(folder + L"\\setup.xml", std::string("\xEF\xBB\xBF") + kDocument));
  CInstallStrategy install;
  ASSERT_EQ(install.LoadStrategyCfg(folder + L"\\setup.xml"), 1);
  EXPECT_EQ(Kinds(install), (std::vector<std::string>{"reg", "process", "desktopicon", "startmenu", "reg"}));

  auto it = install.Strategies().begin();
  // The iterator walks the same order that Kinds reported, so each cast matches the kind checked
  // above.
  const RegItem& reg = static_cast<CSetupStrategyForReg&>(**it++).Items().front();
  // The subkey keeps $INSTDIR as written while the value is expanded, so macros apply only to some
  // attributes.
  EXPECT_EQ(reg.subkey, L"Software\\$INSTDIR");
  EXPECT_EQ(reg.value, L"D:\\O'Neil\\Tarrow");
  const ProcessItem& proc = static_cast<CSetupStrategyForProcess&>(**it++).Items().front();
  EXPECT_EQ(proc.path, L"D:\\O'Neil\\Tarrow\\Corvo.exe");
  EXPECT_EQ(proc.param, L"/x \"D:\\O'Neil\\Tarrow\" \"1.02.03\"");
  const DesktopIconItem& icon = static_cast<CSetupStrategyForDesktopIcon&>(**it++).Items().front();
  EXPECT_EQ(icon.icon, L"D:\\O'Neil\\Tarrow\\i.ico");
  EXPECT_EQ(icon.link, L"T.lnk");

  CInstallStrategy uninstall(CInstallStrategy::kUninstallSection);
  ASSERT_EQ(uninstall.LoadStrategyCfg(folder + L"\\setup.xml"), 1);
  EXPECT_EQ(Kinds(uninstall), std::vector<std::string>{"startmenu"});
}

TEST(LoadStrategyCfg, FailuresLoadNothingToRun) {
  struct Case {
    const char* name;
    const char* xml;  // nullptr: no file
    int result;
    size_t strategies;
  } cases[] = {
      {"missing file", nullptr, 0, 0},
      {"missing section", "<setup><uninstall/></setup>", 0, 0},
      {"malformed", "<setup><install><reg></install></setup>", 0, 0},
      {"comment inside a kind", "<setup><install><reg><!-- x --></reg></install></setup>", 0, 0},
      {"attribute-less item", "<setup><install><process><item/></process></install></setup>", 0, 0},
      {"no known kind", "<setup><install><file/><Reg><item a=\"1\"/></Reg></install></setup>", 1, 0},
      {"empty section", "<setup><install/></setup>", 1, 0},
  };
  // A missing file, a missing section, malformed XML, a comment inside a kind or an item with no
  // attributes makes the load return 0. A section with no known kind, or an empty one, returns 1
  // with nothing loaded.
  for (const Case& c : cases) {
    CTempDir dir;
    if (c.xml) ASSERT_TRUE(testutil::WriteFile(dir / L"setup.xml", c.xml));
    // The log size is taken first, so LogTail searches only this case's output; the failure text
    // must appear exactly when the result is 0.
    size_t before = testutil::LogSize();
    CInstallStrategy s;
    EXPECT_EQ(s.LoadStrategyCfg(dir / L"setup.xml"), c.result) << c.name;
    EXPECT_EQ(s.Strategies().size(), c.strategies) << c.name;
    EXPECT_EQ(testutil::LogTail(before).find("读取安装配置失败") != std::string::npos, c.result == 0) << c.name;
  }
}

TEST(LoadStrategyCfg, AppendsToWhatWasLoaded) {
  CTempDir dir;
  ASSERT_TRUE(testutil::WriteFile(dir / L"setup.xml", kDocument));
  CInstallStrategy s;
  ASSERT_EQ(s.LoadStrategyCfg(dir / L"setup.xml"), 1);
  ASSERT_EQ(s.LoadStrategyCfg(dir / L"setup.xml"), 1);
  // A second load appends rather than replaces: five strategies twice gives ten.
  EXPECT_EQ(s.Strategies().size(), 10u);
}
