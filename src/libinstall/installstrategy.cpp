/*
 * Turns one section of setup.xml into a list of strategy objects and runs them, and provides the
 * helpers those strategies share: the macro table and its expansion, a lenient number parser and
 * attribute readers. LoadStrategyCfg reads the document and picks the install or uninstall section
 * chosen in the constructor. For each element whose name MakeStrategy knows, it builds one
 * strategy, which parses its own items with the SetupItem helpers, ExpandMacros and
 * ParseDocumentNumber. Items expand macros while they are parsed, so the macro table must be
 * filled before loading. InstallAll and UninstallAll then call the strategies in document order.
 */
#include "libinstall/installstrategy.h"

#include <boost/property_tree/exceptions.hpp>
#include <algorithm>
#include <climits>
#include <vector>

#include "common/log.h"
#include "common/xmlfile.h"
#include "libinstall/installstrategydesktopicon.h"
#include "libinstall/installstrategyprocess.h"
#include "libinstall/installstrategyreg.h"
#include "libinstall/installstrategystartmenu.h"

const wchar_t kMacroInstDir[] = L"$INSTDIR";
const wchar_t kMacroVersion[] = L"$VERSION";
const wchar_t kMacroInstallSizeKB[] = L"$INSTALLSIZEKB";
const wchar_t kMacroInstallDate[] = L"$INSTALLDATE";
const wchar_t kVersionNameFolder[] = L"{VersionNameFolder}";

MacroMap& GetMacroMap() {
  // A function-local static, so there is one table for the whole process, created on first use.
  static MacroMap table;
  return table;
}

std::wstring ExpandMacros(const std::wstring& text) {
  // Longest name first, so that no macro is read as a shorter one plus text.
  std::vector<const MacroMap::value_type*> macros;
  // An empty name would match at every '$' without consuming any text, so it is left out.
  for (const MacroMap::value_type& entry : GetMacroMap())
    if (!entry.first.empty()) macros.push_back(&entry);
  // Orders names by length only; for example, "$INSTALLSIZEKB" (14 characters) is tried before
  // "$INSTDIR" (8), and names of equal length keep the map's order.
  std::stable_sort(macros.begin(), macros.end(),
                   [](const auto* a, const auto* b) { return a->first.size() > b->first.size(); });

  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const MacroMap::value_type* found = nullptr;
    // A search starts only at a '$', so a table entry whose name does not begin with '$' never
    // matches.
    if (text[i] == L'$')
      for (const MacroMap::value_type* m : macros)
        if (text.compare(i, m->first.size(), m->first) == 0) {
          found = m;
          break;
        }
    if (found) {
      out += found->second;
      i += found->first.size();
    } else {
      // Only characters of the text itself are converted; for example, 'a' becomes "a", while
      // expanded values were appended above untouched.
      out += text[i] == L'\'' ? L'"' : text[i];
      ++i;
    }
  }
  return out;
}

uint32_t ParseDocumentNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Enough room to see that a value is out of range, never enough to overflow.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : UINT32_MAX;
  int64_t value = 0;
  // Stops at the first non-digit: "12abc" gives 12, and text without digits gives 0.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Clamping at each step keeps value at or below limit*10+9, far inside int64_t.
    if (value > limit) value = limit;
  }
  // The cast wraps modulo 2^32, so "-1" gives 0xFFFFFFFF.
  return static_cast<uint32_t>(negative ? -value : value);
}

namespace SetupItem {

const boost::property_tree::ptree& Attributes(const boost::property_tree::ptree& item) {
  // get_child throws boost::property_tree::ptree_bad_path when the item has no <xmlattr> child.
  return item.get_child("<xmlattr>");
}

bool Text(const boost::property_tree::ptree& attrs, const char* name, std::string* out) {
  boost::optional<const boost::property_tree::ptree&> child = attrs.get_child_optional(name);
  if (!child) return false;
  *out = child->data();
  return true;
}

std::wstring Wide(const boost::property_tree::ptree& attrs, const char* name) {
  std::string text;
  // An absent attribute and an empty one both give an empty string.
  return Text(attrs, name, &text) ? UtilFunc::Utf8ToWide(text) : std::wstring();
}

}  // namespace SetupItem

CInstallStrategy::CInstallStrategy(Section section) : section_(section) {}

CInstallStrategy::~CInstallStrategy() = default;

namespace {

std::unique_ptr<ISetupStrategy> MakeStrategy(const std::string& kind) {
  if (kind == "reg") return std::unique_ptr<ISetupStrategy>(new CSetupStrategyForReg);
  if (kind == "process") return std::unique_ptr<ISetupStrategy>(new CSetupStrategyForProcess);
  if (kind == "desktopicon") return std::unique_ptr<ISetupStrategy>(new CSetupStrategyForDesktopIcon);
  if (kind == "startmenu") return std::unique_ptr<ISetupStrategy>(new CSetupStrategyForStartMenu);
  return nullptr;
}

}  // namespace

int CInstallStrategy::LoadStrategyCfg(const std::wstring& path) {
  try {
    boost::property_tree::ptree doc;
    UtilFunc::ReadXmlFile(path, doc);
    const char* section = section_ == kInstallSection ? "setup.install" : "setup.uninstall";
    // A missing section makes get_child throw; the catch below turns that into 0. Strategies
    // appended before a throw stay in the list, and one whose LoadCfg throws is discarded.
    for (const auto& child : doc.get_child(section)) {
      std::unique_ptr<ISetupStrategy> strategy = MakeStrategy(child.first);
      // Element names that MakeStrategy does not recognize are skipped without a log line.
      if (!strategy) continue;
      strategy->LoadCfg(child.second);
      strategies_.push_back(std::move(strategy));
    }
  } catch (const boost::property_tree::ptree_error& e) {
    TLOG_ERROR << "读取安装配置失败 " << e.what();
    return 0;
  }
  return 1;
}

void CInstallStrategy::InstallAll(const std::function<bool()>& stop) {
  for (const auto& strategy : strategies_) {
    // The stop check runs only between strategies, so a strategy that has started always finishes.
    if (stop && stop()) return;
    strategy->Install();
  }
}

void CInstallStrategy::UninstallAll(const std::function<bool()>& stop) {
  for (const auto& strategy : strategies_) {
    if (stop && stop()) return;
    strategy->Uninstall();
  }
}
