/*
 * Tests the desktop-icon and start-menu install strategies against a temporary folder: CRebased
 * swaps each strategy's base folder for the test's own, and ReadLink loads a written .lnk back
 * through COM to check what was stored. Each test gets a COM apartment, a temp dir holding an
 * empty `base\` folder, and a `root` folder with a stub Corvo.exe that links can target. The tests
 * cover installing and reinstalling links, a failing save, uninstalling links and whole folders,
 * rejecting link paths that leave the base folder, an empty base folder, and the real all-users
 * folders.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "common/handles.h"
#include "common/installpaths.h"
#include "libinstall/installstrategydesktopicon.h"
#include "libinstall/installstrategyshortcut.h"
#include "libinstall/installstrategystartmenu.h"
#include "strategy_testutil.h"
#include "support/testutil.h"

using strategytest::CMacroScope;
using strategytest::LoadKind;
using testutil::CTempDir;
using testutil::Exists;

namespace {

// The strategies with their base folder moved into a test folder.
template <class T>
class CRebased : public T {
 public:
  explicit CRebased(const std::wstring& base) : base_(base) {}
  // Every link path the strategy builds starts from this value, so a base ending in a backslash
  // lets "Tarrow.lnk" be appended directly.
  std::wstring BaseFolder() const override { return base_; }

 private:
  std::wstring base_;
};

// `loaded` stays false when the object cannot be created or the file cannot be loaded, so callers
// assert it before trusting the strings; `iconIndex` stays -1 unless GetIconLocation writes it.
struct CLinkData {
  std::wstring target, arguments, folder, icon;
  int iconIndex = -1;
  bool loaded = false;
};

// Creates a shell link object in-process, loads `path` read-only through its IPersistFile, then
// copies each stored string through one MAX_PATH buffer; on any failure it returns the default
// CLinkData.
CLinkData ReadLink(const std::wstring& path) {
  const CLSID clsidShellLink = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  CLinkData d;
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(clsidShellLink, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                              reinterpret_cast<void**>(&link))))
    return d;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(__uuidof(IPersistFile), reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
      d.loaded = true;
      wchar_t buf[MAX_PATH] = {};
      // SLGP_RAWPATH returns the path as stored, without expanding environment strings.
      link->GetPath(buf, MAX_PATH, nullptr, SLGP_RAWPATH);
      d.target = buf;
      // Clearing the buffer before each getter keeps a getter that writes nothing from repeating
      // the previous field's text.
      buf[0] = 0;
      link->GetArguments(buf, MAX_PATH);
      d.arguments = buf;
      buf[0] = 0;
      link->GetWorkingDirectory(buf, MAX_PATH);
      d.folder = buf;
      buf[0] = 0;
      link->GetIconLocation(buf, MAX_PATH, &d.iconIndex);
      d.icon = buf;
    }
    file->Release();
  }
  link->Release();
  return d;
}

class Shortcuts : public ::testing::Test {
 protected:
  // `base_` ends in a backslash because the tests append link names straight onto it; the two-byte
  // "MZ" Corvo.exe only needs to exist as a link target.
  void SetUp() override {
    base_ = dir_ / L"base\\";
    CreateDirectoryW(base_.c_str(), nullptr);
    root_ = dir_ / L"root";
    ASSERT_TRUE(testutil::WriteFileMkdirs(root_ + L"\\Corvo.exe", "MZ"));
  }
  // Declared first, so the COM apartment is set up before the temp dir and torn down after it.
  UtilFunc::CComApartment com_;
  CTempDir dir_;
  std::wstring base_, root_;
};

}  // namespace

TEST_F(Shortcuts, InstallWritesLinksThatReadBack) {
  // `$INSTDIR` expands to `root_` for this test only; no version macro is set, and the previous
  // table returns when the scope ends.
  CMacroScope macros(root_, L"");
  CRebased<CSetupStrategyForDesktopIcon> desktop(base_);
  LoadKind(desktop,
           "<desktopicon>"
           "<item file=\"$INSTDIR\\Corvo.exe\" link=\"Tarrow.lnk\" cmd=\"/from desktop\""
           " icon=\"$INSTDIR\\app.ico\"/>"
           "<item file=\"$INSTDIR\\Corvo.exe\" link=\"Plain.lnk\"/>"
           "</desktopicon>");
  CRebased<CSetupStrategyForStartMenu> menu(base_);
  LoadKind(menu,
           "<startmenu><item file=\"$INSTDIR\\Corvo.exe\" link=\"Tarrow\\Sub\\Tarrow.lnk\""
           " cmd=\"/menu\"/></startmenu>");
  // Both strategies share `base_`, so all three links land in one tree; the start-menu item also
  // needs the nested Tarrow\Sub folders.
  desktop.Install();
  menu.Install();

  // Items without an icon attribute are expected to store an empty icon location.
  struct Case {
    const wchar_t* link;
    const wchar_t* arguments;
    std::wstring icon;
  } cases[] = {
      {L"Tarrow.lnk", L"/from desktop", root_ + L"\\app.ico"},
      {L"Plain.lnk", L"", L""},
      {L"Tarrow\\Sub\\Tarrow.lnk", L"/menu", L""},
  };
  for (const Case& c : cases) {
    CLinkData d = ReadLink(base_ + c.link);
    ASSERT_TRUE(d.loaded);
    EXPECT_TRUE(UtilFunc::SamePath(d.target, root_ + L"\\Corvo.exe"));
    EXPECT_EQ(d.arguments, c.arguments);
    // The working directory is the target's folder, accepted with or without a trailing backslash.
    EXPECT_TRUE(UtilFunc::SamePath(d.folder, root_ + L"\\") || UtilFunc::SamePath(d.folder, root_));
    EXPECT_EQ(d.icon, c.icon);
    // The index is checked only where an icon was given; e.g. "$INSTDIR\app.ico" expects index 0.
    if (!c.icon.empty()) EXPECT_EQ(d.iconIndex, 0);
  }

  // A second install replaces the link.
  CRebased<CSetupStrategyForDesktopIcon> again(base_);
  // A new strategy writing the same link name overwrites the file, so its arguments read back as
  // "/second".
  LoadKind(again,
           "<desktopicon><item file=\"$INSTDIR\\Corvo.exe\" link=\"Tarrow.lnk\""
           " cmd=\"/second\"/></desktopicon>");
  again.Install();
  EXPECT_EQ(ReadLink(base_ + L"Tarrow.lnk").arguments, L"/second");
}

// A link whose file cannot be written is a failure, not a success.
TEST_F(Shortcuts, CreateShortcutFailsWhenTheLinkCannotBeSaved) {
  const std::wstring target = root_ + L"\\Corvo.exe";
  // A file stands where the link's folder would have to be.
  ASSERT_TRUE(testutil::WriteFile(base_ + L"blocker", "x"));
  // Only log lines written after this size are searched below.
  size_t before = testutil::LogSize();
  // The link's folder would be "blocker\", but a file already has that name, so saving fails; the
  // call must return false and log the save failure.
  EXPECT_FALSE(UtilFunc::CreateShortcut(target, L"", base_ + L"blocker\\Tarrow.lnk", L""));
  EXPECT_NE(testutil::LogTail(before).find("保存快捷方式失败"), std::string::npos);
  // The same call to a writable path succeeds, showing the failure came from the location alone.
  EXPECT_TRUE(UtilFunc::CreateShortcut(target, L"", base_ + L"Tarrow.lnk", L""));
  EXPECT_TRUE(ReadLink(base_ + L"Tarrow.lnk").loaded);
}

TEST_F(Shortcuts, UninstallRemovesLinksAndTheProductFolder) {
  // Other\keep.lnk is named by no item and must survive; Tarrow\Sub\x.txt is listed nowhere but
  // lies inside the Tarrow folder.
  for (const wchar_t* f :
       {L"Tarrow\\Tarrow.lnk", L"Tarrow\\Help.lnk", L"Tarrow\\Sub\\x.txt", L"Desk.lnk", L"Other\\keep.lnk"})
    ASSERT_TRUE(testutil::WriteFileMkdirs(base_ + f, "lnk"));
  CRebased<CSetupStrategyForStartMenu> menu(base_);
  // The bare "Tarrow" item names the folder itself, which is expected to vanish with its unlisted
  // contents; Gone.lnk does not exist, and Desk.lnk is listed twice, so the second removal finds
  // nothing.
  LoadKind(menu,
           "<startmenu><item link=\"Tarrow\\Tarrow.lnk\"/><item link=\"Tarrow\"/>"
           "<item link=\"Tarrow\\Help.lnk\"/><item link=\"Gone.lnk\"/></startmenu>");
  CRebased<CSetupStrategyForDesktopIcon> desktop(base_);
  LoadKind(desktop, "<desktopicon><item link=\"Desk.lnk\"/><item link=\"Desk.lnk\"/></desktopicon>");
  menu.Uninstall();
  desktop.Uninstall();
  EXPECT_FALSE(Exists(base_ + L"Tarrow"));
  EXPECT_FALSE(Exists(base_ + L"Desk.lnk"));
  EXPECT_TRUE(Exists(base_ + L"Other\\keep.lnk"));
}

TEST_F(Shortcuts, UnsafeLinksAreLeftAlone) {
  // Everything beside and above the base folder must survive.
  ASSERT_TRUE(testutil::WriteFile(dir_ / L"victim.lnk", "v"));
  ASSERT_TRUE(testutil::WriteFile(base_ + L"inside.lnk", "i"));
  const std::wstring victimAbs = dir_ / L"victim.lnk";
  const std::string abs(victimAbs.begin(), victimAbs.end());
  const std::string drive = abs.substr(2);  // "\Users\..." without the drive
  const std::string unc = "\\\\?\\" + abs;
  // Empty, ".", "..", parent escapes with either slash, absolute, drive-rooted, \\?\-prefixed and
  // drive-relative paths: each one leaves or names no link inside `base_`, and each must be
  // skipped.
  const std::string items[] = {"",  ".",  "..\\victim.lnk",  "a\\..\\..\\victim.lnk", abs, drive,
                               unc, "..", "./../victim.lnk", "C:victim.lnk"};
  std::string xml;
  // Each item's file also points at the victim, and the same list goes to both strategies.
  for (const std::string& link : items) xml += "<item link=\"" + link + "\" file=\"" + abs + "\"/>";
  size_t before = testutil::LogSize();

  CRebased<CSetupStrategyForStartMenu> menu(base_);
  LoadKind(menu, "<startmenu>" + xml + "</startmenu>");
  menu.Uninstall();
  CRebased<CSetupStrategyForDesktopIcon> desktop(base_);
  LoadKind(desktop, "<desktopicon>" + xml + "</desktopicon>");
  desktop.Uninstall();
  // Install runs too, so writing must refuse these paths as well as deleting.
  desktop.Install();

  EXPECT_TRUE(Exists(dir_ / L"victim.lnk"));
  EXPECT_TRUE(Exists(base_ + L"inside.lnk"));
  std::string v;
  testutil::ReadFile(dir_ / L"victim.lnk", &v);
  // The content is still "v", so no link was written over the victim.
  EXPECT_EQ(v, "v");
  EXPECT_NE(testutil::LogTail(before).find("快捷方式路径不安全,跳过:"), std::string::npos);
}

TEST_F(Shortcuts, EmptyBaseFolderSkipsTheStrategy) {
  // With an empty base folder, Uninstall and Install are both expected to log that they skip.
  CRebased<CSetupStrategyForStartMenu> menu(L"");
  LoadKind(menu, "<startmenu><item link=\"Tarrow\"/></startmenu>");
  size_t before = testutil::LogSize();
  menu.Uninstall();
  menu.Install();
  EXPECT_NE(testutil::LogTail(before).find("快捷方式目录为空,跳过"), std::string::npos);
}

// Uses the strategies without rebasing: each base folder must equal the shell's all-users folder
// plus a trailing backslash. The desktop is asked for its current path and the start menu for its
// default one, and `buf` is reused because each call overwrites it.
TEST(ShortcutFolders, AllUsersDesktopAndPrograms) {
  CSetupStrategyForDesktopIcon desktop;
  CSetupStrategyForStartMenu menu;
  wchar_t buf[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, buf), S_OK);
  EXPECT_EQ(desktop.BaseFolder(), std::wstring(buf) + L"\\");
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_DEFAULT, buf), S_OK);
  EXPECT_EQ(menu.BaseFolder(), std::wstring(buf) + L"\\");
}
