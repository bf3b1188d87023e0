/*
 * Reads reg items and applies them to the 32-bit registry view. Install creates each item's key
 * and writes a string or DWORD value; uninstall removes either a whole subkey tree or a single
 * value. String and number values are macro-expanded when loaded. Items whose hive name is unknown
 * carry a null root and are skipped in both directions. DeleteKeyTree removes a tree bottom-up,
 * because RegDeleteKeyExW cannot delete a key that still has children.
 */
#include "libinstall/installstrategyreg.h"

#include "common/handles.h"
#include "common/log.h"
#include "common/textconv.h"

namespace {

// Both programs, whatever their bitness, use the keys of the 32-bit view.
const REGSAM kView = KEY_WOW64_32KEY;

// Matching is exact and case-sensitive, so short forms such as "HKLM" give null.
HKEY RootFromName(const std::string& name) {
  static const struct {
    const char* name;
    HKEY root;
  } roots[] = {
      {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {"HKEY_USERS", HKEY_USERS},
      {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
  };
  for (const auto& r : roots)
    if (name == r.name) return r.root;
  return nullptr;
}

// Deletes parent\name with everything below it, depth first.
LONG DeleteKeyTree(HKEY parent, const std::wstring& name) {
  UtilFunc::CRegKey key;
  // A key that is already gone fails here with ERROR_FILE_NOT_FOUND, which the caller accepts.
  LONG rc = ::RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ | KEY_WRITE | kView, key.receive());
  if (rc != ERROR_SUCCESS) return rc;
  for (;;) {
    // Registry key names are at most 255 characters, so 256 holds any name with its terminator.
    wchar_t child[256];
    DWORD len = 256;
    // Always asks for index 0, because each deleted child moves the next one there. The loop ends
    // when enumeration fails, normally with ERROR_NO_MORE_ITEMS once no children remain.
    if (::RegEnumKeyExW(key.get(), 0, child, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    rc = DeleteKeyTree(key.get(), std::wstring(child, len));
    if (rc != ERROR_SUCCESS) return rc;
  }
  // Closes this handle before the key itself is deleted through its parent.
  key.reset();
  return ::RegDeleteKeyExW(parent, name.c_str(), kView, 0);
}

}  // namespace

void CSetupStrategyForReg::LoadCfg(const boost::property_tree::ptree& node) {
  for (const auto& child : node) {
    const boost::property_tree::ptree& attrs = SetupItem::Attributes(child.second);
    RegItem item;
    std::string text;
    // Without a key attribute the root stays null and the item does nothing.
    if (SetupItem::Text(attrs, "key", &text)) item.root = RootFromName(text);
    item.subkey = SetupItem::Wide(attrs, "subkey");
    item.subkeyname = SetupItem::Wide(attrs, "subkeyname");
    item.name = SetupItem::Wide(attrs, "name");
    if (SetupItem::Text(attrs, "type", &text))
      item.type = text == "REG_SZ" ? REG_SZ : text == "REG_DWORD" ? REG_DWORD : 0;
    if (item.type == REG_SZ) item.value = ExpandMacros(SetupItem::Wide(attrs, "value"));
    // A number may come from a macro ("$INSTALLSIZEKB").
    if (item.type == REG_DWORD && SetupItem::Text(attrs, "value", &text))
      item.number = ParseDocumentNumber(UtilFunc::WideToUtf8(ExpandMacros(UtilFunc::Utf8ToWide(text))));
    items_.push_back(item);
  }
}

void CSetupStrategyForReg::Install() {
  for (const RegItem& item : items_) {
    if (!item.root) continue;
    UtilFunc::CRegKey key;
    // Opens the key when it exists and creates it with any missing parents when it does not.
    LONG rc = ::RegCreateKeyExW(item.root, item.subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_READ | KEY_WRITE | kView, nullptr, key.receive(), nullptr);
    if (rc != ERROR_SUCCESS) {
      TLOG_ERROR << "RegCreateKeyEx失败,last error:" << rc << " " << UtilFunc::LogText(item.subkey);
      continue;
    }
    if (item.type == REG_SZ) {
      rc = ::RegSetValueExW(key.get(), item.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(item.value.c_str()),
                            static_cast<DWORD>((item.value.size() + 1) * sizeof(wchar_t)));
    } else if (item.type == REG_DWORD) {
      rc = ::RegSetValueExW(key.get(), item.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&item.number),
                            sizeof item.number);
    }
    if (rc != ERROR_SUCCESS) TLOG_ERROR << "RegSetValueEx失败,last error:" << rc << " " << UtilFunc::LogText(item.name);
  }
}

void CSetupStrategyForReg::Uninstall() {
  for (const RegItem& item : items_) {
    if (!item.root) continue;
    UtilFunc::CRegKey key;
    LONG rc = ::RegOpenKeyExW(item.root, item.subkey.c_str(), 0, KEY_ALL_ACCESS | kView, key.receive());
    // What is already gone needs no removal and no message.
    if (rc == ERROR_FILE_NOT_FOUND) continue;
    if (rc != ERROR_SUCCESS) {
      TLOG_ERROR << "RegOpenKeyEx失败,last error:" << rc << " " << UtilFunc::LogText(item.subkey);
      continue;
    }
    // subkeyname wins over name: when both are set, only the tree is deleted; when both are empty,
    // the key is opened and nothing is removed.
    if (!item.subkeyname.empty()) {
      rc = DeleteKeyTree(key.get(), item.subkeyname);
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        TLOG_ERROR << "删除注册表项失败,last error:" << rc << " " << UtilFunc::LogText(item.subkeyname);
    } else if (!item.name.empty()) {
      rc = ::RegDeleteValueW(key.get(), item.name.c_str());
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        TLOG_ERROR << "RegDeleteValue失败,last error:" << rc << " " << UtilFunc::LogText(item.name);
    }
  }
}
