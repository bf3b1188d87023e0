#pragma once
// The failure page's cause line: one short sentence a user can act on.
#include <string>

#include "libinstall/failurecause.h"

// The string id of the line for `cause`.
const wchar_t* FailureTextId(FailureCause cause);
// The line; for a cause without advice of its own it names the log, which
// holds the details. A missing patch base names the version needed.
std::wstring FailureText(FailureCause cause, const std::wstring& logPath, const std::wstring& patchBase = L"");
