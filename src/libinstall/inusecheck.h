#pragma once
// Before an overwrite touches the working installation: a file it would
// replace that another program holds open without delete sharing can be
// neither replaced nor moved aside, and would leave old and new files mixed.
#include <string>
#include <vector>

// The first file below `target` (with trailing backslash) that a file of the
// same place below `source` would replace and that cannot be opened for
// deletion because it is in use; false when there is none. A subfolder of
// `source` named `skip` is passed over, as are the files of `source` listed
// in `checked` (sorted; looked at already).
bool FindReplacedFileInUse(const std::wstring& source, const std::wstring& target, std::wstring* inUse,
                           const wchar_t* skip = nullptr, const std::vector<std::wstring>* checked = nullptr);
