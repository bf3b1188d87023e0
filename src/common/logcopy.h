#pragma once
// /LOG: a copy of one run's log lines in a file the caller names, as UTF-8,
// for package managers that collect the log of a failed install. The shared
// log goes on as it is.
#include <windows.h>

#include <string>

class CCommandLine;

// "Tarrow-Setup-20261213-153000.log" in the temp folder, for `/LOG` alone.
std::wstring DefaultLogCopyPath(const wchar_t* program, const SYSTEMTIME& now);

// The file /LOG asks for: its value, or the default place when it is written
// bare or empty; empty when there is no /LOG.
std::wstring LogCopyPath(const CCommandLine& commandLine, const wchar_t* program);

// Starts copying every later log line to `path`, replacing the file and
// creating its folder. A path that cannot be written is logged; the run goes on.
bool StartLogCopy(const std::wstring& path);

// A log line as the copy holds it: GBK text (the programs' own) as UTF-8.
std::string LogCopyLine(const std::string& gbkLine);
