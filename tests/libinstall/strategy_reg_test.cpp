/*
 * Tests CSetupStrategyForReg against the real registry, under a key named after the process id in
 * HKEY_CURRENT_USER and, in one test, HKEY_LOCAL_MACHINE. The RegStrategy fixture deletes those
 * keys before and after each test, so leftovers from an earlier run cannot pass or break a check.
 * Items are loaded from XML with LoadKind and applied with Install or Uninstall. The results are
 * read back in the 32-bit view by Query and KeyExists and compared as raw bytes built by Sz and
 * Dword.
 */
#include <gtest/gtest.h>

#include "common/handles.h"
#include "libinstall/installstrategyreg.h"
#include "strategy_testutil.h"

using strategytest::CMacroScope;
using strategytest::LoadKind;

namespace {

// Reads default to the 32-bit view, which is where machine keys are expected to land.
const REGSAM kView32 = KEY_WOW64_32KEY;

// The process id keeps concurrent test runs from sharing a key.
std::wstring TestKey() { return L"Software\\TarrowStrategyTest\\" + std::to_wstring(GetCurrentProcessId()); }

// Drops each wide character to one byte, which keeps the text intact only for ASCII, such as the
// test key.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

struct CValue {
  bool present = false;
  DWORD type = 0;
  std::string bytes;
};

// The value must fit in 512 bytes. Any failed open or query returns present false with type 0 and
// no bytes.
CValue Query(HKEY root, const std::wstring& subkey, const wchar_t* name, REGSAM view = kView32) {
  CValue v;
  UtilFunc::CRegKey key;
  if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ | view, key.receive()) != ERROR_SUCCESS) return v;
  char buf[512];
  DWORD size = sizeof buf;
  if (RegQueryValueExW(key.get(), name, nullptr, &v.type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS)
    return v;
  v.present = true;
  v.bytes.assign(buf, size);
  return v;
}

bool KeyExists(HKEY root, const std::wstring& subkey, REGSAM view = kView32) {
  UtilFunc::CRegKey key;
  return RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ | view, key.receive()) == ERROR_SUCCESS;
}

// The UTF-16 bytes of the string plus its terminating null, as REG_SZ stores them: "" gives two
// zero bytes.
std::string Sz(const std::wstring& s) {
  return std::string(reinterpret_cast<const char*>(s.c_str()), (s.size() + 1) * 2);
}

// The four bytes in memory order, little-endian on Windows.
std::string Dword(DWORD d) { return std::string(reinterpret_cast<const char*>(&d), 4); }

void DeleteTestKeys() {
  // Errors are ignored, so cleanup also runs when nothing was created.
  RegDeleteTreeW(HKEY_CURRENT_USER, TestKey().c_str());
  UtilFunc::CRegKey lm;
  // The machine key lives in the 32-bit view, so Software is opened there before the tree is
  // deleted. If the open fails, nothing is deleted.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS | kView32, lm.receive()) == ERROR_SUCCESS)
    RegDeleteTreeW(lm.get(), (L"TarrowStrategyTest\\" + std::to_wstring(GetCurrentProcessId())).c_str());
}

class RegStrategy : public ::testing::Test {
 protected:
  void SetUp() override { DeleteTestKeys(); }
  void TearDown() override { DeleteTestKeys(); }
  // The narrow form, for building XML strings.
  const std::string key_ = Narrow(TestKey());
};

}  // namespace

TEST_F(RegStrategy, InstallWritesValuesByType) {
  CMacroScope macros(L"C:\\Tarrow", L"");
  CSetupStrategyForReg reg;
  LoadKind(reg,
           "<reg>"
           "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\" name=\"Path\" type=\"REG_SZ\" value=\"$INSTDIR\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\" name=\"Empty\" type=\"REG_SZ\" value=\"\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\" name=\"\" type=\"REG_SZ\" value=\"default\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\" name=\"Hex\" type=\"REG_DWORD\" value=\"0x10\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\" name=\"Trail\" type=\"REG_DWORD\" value=\"12ab\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\" name=\"All\" type=\"REG_DWORD\" value=\"-1\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\\$INSTDIR\" name=\"NoType\" value=\"x\"/>"
               "<item key=\"hkey_current_user\" subkey=\"" +
               key_ +
               "\" name=\"Lower\" type=\"REG_SZ\" value=\"x\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\" name=\"Sz\" type=\"reg_sz\" value=\"x\"/>"
               "</reg>");
  reg.Install();

  const std::wstring k = TestKey();
  // REG_DWORD text parses like ParseDocumentNumber, so 0x10 gives 0, 12ab gives 12 and -1 gives
  // all ones. A lowercase root name or type name writes nothing, an empty value stores a two-byte
  // empty string, and name="" sets the default value.
  struct Case {
    const wchar_t* name;
    bool present;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {L"Path", true, REG_SZ, Sz(L"C:\\Tarrow")},
      {L"Empty", true, REG_SZ, Sz(L"")},
      {L"", true, REG_SZ, Sz(L"default")},
      {L"Hex", true, REG_DWORD, Dword(0)},
      {L"Trail", true, REG_DWORD, Dword(12)},
      {L"All", true, REG_DWORD, Dword(0xFFFFFFFFu)},
      {L"Lower", false, 0, ""},
      {L"Sz", false, 0, ""},
  };
  for (const Case& c : cases) {
    CValue v = Query(HKEY_CURRENT_USER, k, c.name);
    EXPECT_EQ(v.present, c.present) << Narrow(c.name);
    if (!c.present) continue;
    EXPECT_EQ(v.type, c.type) << Narrow(c.name);
    EXPECT_EQ(v.bytes, c.bytes) << Narrow(c.name);
  }
  // No type: the key is made (with its subkey written literally), no value.
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, k + L"\\$INSTDIR"));
  EXPECT_FALSE(Query(HKEY_CURRENT_USER, k + L"\\$INSTDIR", L"NoType").present);
}

// The uninstall entry's size and date come from the installer's macros.
TEST_F(RegStrategy, EntryMacrosInNumbersAndTexts) {
  CMacroScope macros(L"C:\\Tarrow", L"1.0");
  // Set directly, as the installer does before writing its entry. The text 2049 must end up as a
  // DWORD number.
  GetMacroMap()[kMacroInstallSizeKB] = L"2049";
  GetMacroMap()[kMacroInstallDate] = L"20261213";
  CSetupStrategyForReg reg;
  const std::string item = "<item key=\"HKEY_CURRENT_USER\" subkey=\"" + key_ + "\" ";
  LoadKind(reg, "<reg>" + item + "name=\"EstimatedSize\" type=\"REG_DWORD\" value=\"$INSTALLSIZEKB\"/>" + item +
                    "name=\"InstallDate\" type=\"REG_SZ\" value=\"$INSTALLDATE\"/>" + item +
                    "name=\"Where\" type=\"REG_SZ\" value=\"$INSTDIR|$INSTALLDATEX\"/></reg>");
  reg.Install();
  const std::wstring k = TestKey();
  EXPECT_EQ(Query(HKEY_CURRENT_USER, k, L"EstimatedSize").bytes, Dword(2049));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, k, L"InstallDate").bytes, Sz(L"20261213"));
  // "$INSTALLDATEX" is not a name, so the longest fitting name, $INSTALLDATE, expands and X stays.
  EXPECT_EQ(Query(HKEY_CURRENT_USER, k, L"Where").bytes, Sz(L"C:\\Tarrow|20261213X"));
}

TEST_F(RegStrategy, MachineKeysGoToThe32BitView) {
  const std::string sub = "Software\\TarrowStrategyTest\\" + std::to_string(GetCurrentProcessId());
  CSetupStrategyForReg reg;
  LoadKind(reg, "<reg><item key=\"HKEY_LOCAL_MACHINE\" subkey=\"" + sub +
                    "\" name=\"V\" type=\"REG_DWORD\" value=\"5\"/></reg>");
  reg.Install();
  const std::wstring wsub(sub.begin(), sub.end());
  // Query reads the 32-bit view by default, which is where the value must be.
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, wsub, L"V").bytes, Dword(5));
#ifdef _WIN64
  // Checked only in 64-bit builds: the 64-bit view must not hold the key.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, wsub, KEY_WOW64_64KEY));
#endif
}

TEST_F(RegStrategy, UninstallDeletesValuesAndTrees) {
  const std::wstring k = TestKey();
  CSetupStrategyForReg setup;
  // Tree gets two branches of nested keys, so deleting it must take the children too.
  LoadKind(setup,
           "<reg>"
           "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\" name=\"Keep\" type=\"REG_SZ\" value=\"k\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\" name=\"Gone\" type=\"REG_SZ\" value=\"g\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\" name=\"\" type=\"REG_SZ\" value=\"d\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\\Tree\\A\\B\\C\" name=\"v\" type=\"REG_SZ\" value=\"1\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\\Tree\\A\\B2\" name=\"v\" type=\"REG_SZ\" value=\"1\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\\Empty\"/>"
               "</reg>");
  setup.Install();
  ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, k + L"\\Tree\\A\\B\\C"));

  CSetupStrategyForReg reg;
  LoadKind(reg,
           "<reg>"
           "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\\Missing\" name=\"Keep\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\" subkeyname=\"Tree\" name=\"Keep\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\" name=\"Gone\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\\Empty\"/>"
               "<item key=\"HKEY_CURRENT_USER\" subkey=\"" +
               key_ +
               "\"/>"
               "<item key=\"hkey_current_user\" subkey=\"" +
               key_ +
               "\" name=\"Keep\"/>"
               "</reg>");
  reg.Uninstall();

  // subkeyname removes that whole subtree below subkey and leaves the value named Keep, while name
  // alone deletes just that value.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, k + L"\\Tree"));
  EXPECT_TRUE(Query(HKEY_CURRENT_USER, k, L"Keep").present);
  EXPECT_FALSE(Query(HKEY_CURRENT_USER, k, L"Gone").present);
  // Items with neither name nor subkeyname delete nothing, so the default value and the Empty key
  // survive. The missing subkey is tolerated, and the lowercase root name is ignored, so Keep
  // stays.
  EXPECT_TRUE(Query(HKEY_CURRENT_USER, k, L"").present);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, k + L"\\Empty"));
}
