#include "common/commandline.h"

#include <windows.h>
#include <shlwapi.h>
namespace {

// The install folder is the one switch whose value may hold blanks unquoted:
// installers are scripted as "/S /D=C:\Program Files\X", folder last.
const wchar_t kFolderSwitch[] = L"D";

// End of an unquoted folder value starting at `from`: the first blank (outside
// quotes) whose next non-blank character starts another switch, else the end.
size_t FolderValueEnd(const std::wstring& s, size_t from) {
  bool inQuotes = false;
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] == L'"') {
      inQuotes = !inQuotes;
    } else if (s[i] == L' ' && !inQuotes) {
      size_t next = i;
      while (next < s.size() && s[next] == L' ') ++next;
      if (next < s.size() && (s[next] == L'/' || s[next] == L'-')) return i;
    }
  }
  return s.size();
}

// End of a folder value whose switch was opened by a quote ("/D=C:\a b"): the
// first quote followed by a blank or the end of the line; the end if none.
size_t QuotedFolderValueEnd(const std::wstring& s, size_t from) {
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] == L'"' && (i + 1 == s.size() || s[i + 1] == L' ')) return i;
  }
  return s.size();
}

std::wstring WithoutQuotes(const std::wstring& value) {
  std::wstring out;
  for (wchar_t v : value)
    if (v != L'"') out += v;
  return out;
}

}  // namespace

bool CCommandLine::Parse(const wchar_t* cmdLine) {
  if (!cmdLine) return false;
  raw_ = cmdLine;
  const std::wstring& s = raw_;

  bool inSwitch = false, inQuotes = false, afterEquals = false, openedByQuote = false;
  size_t nameStart = 0, valueStart = 0;
  std::wstring name;
  // The scan includes the terminating NUL, which ends a pending switch.
  for (size_t i = 0; i <= s.size(); ++i) {
    wchar_t c = i < s.size() ? s[i] : L'\0';
    if (c == L'-' || c == L'/') {
      if (!inSwitch) {
        inSwitch = true;
        nameStart = i + 1;
        openedByQuote = i > 0 && s[i - 1] == L'"';
      }
    } else if (c == L'=') {
      // Inside quotes "=" belongs to the value: /D="C:\a=b" gives C:\a=b.
      if (inSwitch && !inQuotes) {
        name = s.substr(nameStart, i - nameStart);
        valueStart = i + 1;
        afterEquals = true;
        const bool quotedValue = valueStart < s.size() && s[valueStart] == L'"';
        if (name == kFolderSwitch && (openedByQuote || !quotedValue)) {
          // The folder is taken whole here; the scan goes on after it.
          size_t end = openedByQuote ? QuotedFolderValueEnd(s, valueStart) : FolderValueEnd(s, valueStart);
          std::wstring value = WithoutQuotes(s.substr(valueStart, end - valueStart));
          while (!value.empty() && value.back() == L' ') value.pop_back();
          switches_[name] = value;
          valued_.insert(name);
          inSwitch = afterEquals = false;
          i = end;  // passes over the closing quote or the blank before the next switch
        }
      }
    } else if (c == L'"') {
      if (inSwitch) inQuotes = !inQuotes;
    } else if (c == L' ' || c == L'\0') {
      if (inSwitch && !inQuotes) {
        if (afterEquals) {
          afterEquals = false;
          switches_[name] = WithoutQuotes(s.substr(valueStart, i - valueStart));
          valued_.insert(name);
        } else {
          const std::wstring bare = s.substr(nameStart, i - nameStart);
          switches_[bare] = L"1";
          valued_.erase(bare);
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
