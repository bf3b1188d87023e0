#pragma once
// The switch table of a command line: "/S", "-D=C:\Apps\X", "/D=\"C:\with blank\"".
// The install folder D may also be written unquoted with blanks, up to the
// next switch ("/D=C:\Program Files\X /S"), or quoted whole ("\"/D=C:\a b\"").
#include <map>
#include <set>
#include <string>

class CCommandLine {
 public:
  // Parses the arguments part of a command line (without the program path),
  // adding the switches found. False only for a null pointer.
  bool Parse(const wchar_t* cmdLine);

  bool Has(const std::wstring& name) const { return switches_.count(name) != 0; }
  // The value of a switch, or an empty string when it is absent.
  std::wstring Get(const std::wstring& name) const;
  // True when the switch was written with "=" ("/LOG=x" or "/LOG="), false
  // when written bare ("/LOG", whose value reads "1").
  bool HasValue(const std::wstring& name) const { return valued_.count(name) != 0; }
  const std::map<std::wstring, std::wstring>& Switches() const { return switches_; }
  const std::wstring& Raw() const { return raw_; }

 private:
  std::wstring raw_;
  std::map<std::wstring, std::wstring> switches_;
  std::set<std::wstring> valued_;
};

// The arguments part of the process's command line, with the program's own
// (possibly quoted) path skipped the way the system's own parser does.
std::wstring CommandLineArguments(const wchar_t* fullCommandLine);
