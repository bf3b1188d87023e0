#include "common/commandline.h"

#include <windows.h>
#include <shlwapi.h>

bool CCommandLine::Parse(const wchar_t* cmdLine) {
  if (!cmdLine) return false;
  raw_ = cmdLine;
  const std::wstring& s = raw_;

  bool inSwitch = false, inQuotes = false, afterEquals = false;
  size_t nameStart = 0, valueStart = 0;
  std::wstring name;
  // The scan includes the terminating NUL, which ends a pending switch.
  for (size_t i = 0; i <= s.size(); ++i) {
    wchar_t c = i < s.size() ? s[i] : L'\0';
    if (c == L'-' || c == L'/') {
      if (!inSwitch) {
        inSwitch = true;
        nameStart = i + 1;
      }
    } else if (c == L'=') {
      // Inside quotes "=" belongs to the value: /D="C:\a=b" gives C:\a=b.
      if (inSwitch && !inQuotes) {
        name = s.substr(nameStart, i - nameStart);
        valueStart = i + 1;
        afterEquals = true;
      }
    } else if (c == L'"') {
      if (inSwitch) inQuotes = !inQuotes;
    } else if (c == L' ' || c == L'\0') {
      if (inSwitch && !inQuotes) {
        if (afterEquals) {
          afterEquals = false;
          std::wstring value = s.substr(valueStart, i - valueStart);
          std::wstring unquoted;
          for (wchar_t v : value)
            if (v != L'"') unquoted += v;
          switches_[name] = unquoted;
        } else {
          switches_[s.substr(nameStart, i - nameStart)] = L"1";
        }
        inSwitch = false;
      }
    }
  }
  return true;
}

std::wstring CCommandLine::Get(const std::wstring& name) const {
  auto it = switches_.find(name);
  return it == switches_.end() ? std::wstring() : it->second;
}

std::wstring CommandLineArguments(const wchar_t* full) {
  if (!full) return std::wstring();
  // The shell's split: the program path ends at the first blank outside quotes.
  const wchar_t* p = PathGetArgsW(full);
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}
