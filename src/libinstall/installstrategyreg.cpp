#include "libinstall/installstrategyreg.h"

#include "common/handles.h"

namespace {

// Both programs, whatever their bitness, use the keys of the 32-bit view.
const REGSAM kView = KEY_WOW64_32KEY;

HKEY RootFromName(const std::string& name) {
  static const struct {
    const char* name;
    HKEY root;
  } roots[] = {
      {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {"HKEY_USERS", HKEY_USERS},                 {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
  };
  for (const auto& r : roots)
    if (name == r.name) return r.root;
  return nullptr;
}

typedef LONG(WINAPI* RegDeleteKeyExWFn)(HKEY, LPCWSTR, REGSAM, DWORD);

LONG DeleteOneKey(HKEY parent, const std::wstring& name) {
  static const RegDeleteKeyExWFn deleteKeyEx = reinterpret_cast<RegDeleteKeyExWFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"advapi32.dll"),
                                               "RegDeleteKeyExW")));
  if (deleteKeyEx) return deleteKeyEx(parent, name.c_str(), kView, 0);
  return ::RegDeleteKeyW(parent, name.c_str());
}

// Deletes parent\name with everything below it, depth first.
LONG DeleteKeyTree(HKEY parent, const std::wstring& name) {
  UtilFunc::CRegKey key;
  LONG rc = ::RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ | KEY_WRITE | kView, key.receive());
  if (rc != ERROR_SUCCESS) return rc;
  for (;;) {
    wchar_t child[256];
    DWORD len = 256;
    if (::RegEnumKeyExW(key.get(), 0, child, &len, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    rc = DeleteKeyTree(key.get(), std::wstring(child, len));
    if (rc != ERROR_SUCCESS) return rc;
  }
  key.reset();
  return DeleteOneKey(parent, name);
}

}  // namespace

void CSetupStrategyForReg::LoadCfg(const boost::property_tree::ptree& node) {
  for (const auto& child : node) {
    const boost::property_tree::ptree& attrs = SetupItem::Attributes(child.second);
    RegItem item;
    std::string text;
    if (SetupItem::Text(attrs, "key", &text)) item.root = RootFromName(text);
    item.subkey = SetupItem::Wide(attrs, "subkey");
    item.subkeyname = SetupItem::Wide(attrs, "subkeyname");
    item.name = SetupItem::Wide(attrs, "name");
    if (SetupItem::Text(attrs, "type", &text))
      item.type = text == "REG_SZ" ? REG_SZ : text == "REG_DWORD" ? REG_DWORD : 0;
    if (item.type == REG_SZ) item.value = ExpandMacros(SetupItem::Wide(attrs, "value"));
    if (item.type == REG_DWORD && SetupItem::Text(attrs, "value", &text))
      item.number = ParseDocumentNumber(text);
    items_.push_back(item);
  }
}

void CSetupStrategyForReg::Install() {
  for (const RegItem& item : items_) {
    if (!item.root) continue;
    UtilFunc::CRegKey key;
    if (::RegCreateKeyExW(item.root, item.subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_READ | KEY_WRITE | kView, nullptr, key.receive(),
                          nullptr) != ERROR_SUCCESS)
      continue;
    if (item.type == REG_SZ) {
      ::RegSetValueExW(key.get(), item.name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(item.value.c_str()),
                       static_cast<DWORD>((item.value.size() + 1) * sizeof(wchar_t)));
    } else if (item.type == REG_DWORD) {
      ::RegSetValueExW(key.get(), item.name.c_str(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&item.number), sizeof item.number);
    }
  }
}

void CSetupStrategyForReg::Uninstall() {
  for (const RegItem& item : items_) {
    if (!item.root) continue;
    UtilFunc::CRegKey key;
    if (::RegOpenKeyExW(item.root, item.subkey.c_str(), 0, KEY_ALL_ACCESS | kView,
                        key.receive()) != ERROR_SUCCESS)
      continue;
    if (!item.subkeyname.empty())
      DeleteKeyTree(key.get(), item.subkeyname);
    else if (!item.name.empty())
      ::RegDeleteValueW(key.get(), item.name.c_str());
  }
}
