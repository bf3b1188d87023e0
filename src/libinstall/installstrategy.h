#pragma once
// setup.xml: the system changes besides files, one section for the installer
// ("install") and one for the uninstaller ("uninstall"). Each kind element of
// a section becomes one strategy; the strategies run in document order.
#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

class ISetupStrategy {
 public:
  virtual ~ISetupStrategy() = default;
  // Parses every child of one kind element into an item, in document order.
  // Throws boost::property_tree::ptree_error for a child without attributes.
  virtual void LoadCfg(const boost::property_tree::ptree& node) = 0;
  virtual void Install() = 0;
  virtual void Uninstall() = 0;
};

// The process-wide macro table: "$INSTDIR" (install root without trailing
// backslashes) and "$VERSION" (version folder name), filled by the engines
// before they load a section; the installer adds "$INSTALLSIZEKB" (the
// payload's size in KB) and "$INSTALLDATE" (yyyymmdd) for the uninstall entry.
typedef std::map<std::wstring, std::wstring> MacroMap;
MacroMap& GetMacroMap();

extern const wchar_t kMacroInstDir[];        // L"$INSTDIR"
extern const wchar_t kMacroVersion[];        // L"$VERSION"
extern const wchar_t kMacroInstallSizeKB[];  // L"$INSTALLSIZEKB"
extern const wchar_t kMacroInstallDate[];    // L"$INSTALLDATE"
extern const wchar_t kVersionNameFolder[];   // L"{VersionNameFolder}", the staging folder

// Replaces the macros that the table holds (the longest name where several
// match) by their values and turns the
// text's own apostrophes into double quotes; macro values are copied as
// they are (an install root may hold an apostrophe).
std::wstring ExpandMacros(const std::wstring& text);

// A decimal number the way documents write them: leading white space, an
// optional sign, digits up to the first other character. Negative numbers
// wrap to 32 bits (-1 is 0xFFFFFFFF); out-of-range values are clamped.
uint32_t ParseDocumentNumber(const std::string& text);

// Item parsing shared by the strategy kinds.
namespace SetupItem {
// The item's attributes; throws ptree_bad_path when it has none.
const boost::property_tree::ptree& Attributes(const boost::property_tree::ptree& item);
// The attribute's UTF-8 text, when present.
bool Text(const boost::property_tree::ptree& attrs, const char* name, std::string* out);
// The attribute as a wide string; empty when absent.
std::wstring Wide(const boost::property_tree::ptree& attrs, const char* name);
}  // namespace SetupItem

class CInstallStrategy {
 public:
  enum Section { kInstallSection, kUninstallSection };

  explicit CInstallStrategy(Section section = kInstallSection);
  ~CInstallStrategy();
  CInstallStrategy(const CInstallStrategy&) = delete;
  CInstallStrategy& operator=(const CInstallStrategy&) = delete;

  // Appends the strategies of this object's section of the document at
  // `path`; 1 when the section was read, 0 (logged) when reading failed.
  int LoadStrategyCfg(const std::wstring& path);

  const std::list<std::unique_ptr<ISetupStrategy>>& Strategies() const { return strategies_; }
  // Runs every loaded strategy in order; `stop` (optional) is asked before
  // each one, and a yes ends the run there.
  void InstallAll(const std::function<bool()>& stop = nullptr);
  void UninstallAll(const std::function<bool()>& stop = nullptr);

 private:
  Section section_;
  std::list<std::unique_ptr<ISetupStrategy>> strategies_;
};
