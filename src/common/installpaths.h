#pragma once
// Checks on the paths that the install and uninstall engines create and
// delete, so that a hostile or broken input never points them elsewhere.
#include <string>

namespace UtilFunc {

// One non-empty path component: no "\", "/" or ":", not "." or "..".
bool IsSafeFolderName(const std::wstring& name);

// Drive letter, colon, backslash and at least one folder name (trailing
// backslashes allowed); never a relative path or a bare drive root.
bool IsValidInstallRoot(const std::wstring& root);

// Whether a folder name has the form of an old version folder
// ("[0-9]{1,2}.[0-9][0-9].[0-9][0-9]N", any character for the dots).
bool IsOldVersionFolderName(const std::wstring& name);

// A folder set aside in the install root for removal: "{Removing}" and a
// number. A later install or the uninstaller takes what a stopped run left.
std::wstring RemovalFolderName(unsigned number);
bool IsRemovalFolderName(const std::wstring& name);

// The absolute, normalised form of a path ("." and ".." resolved, "/" made
// "\"), without trailing backslashes; empty when it cannot be resolved.
std::wstring FullPath(const std::wstring& path);

// Whether `path` lies strictly below `base` once both are resolved
// (case-insensitive; `base` itself is not below itself).
bool IsStrictlyBelow(const std::wstring& path, const std::wstring& base);

// Case-insensitive comparison of two paths as the file system sees names.
bool SamePath(const std::wstring& a, const std::wstring& b);
// The order SamePath agrees with, for sorted lists of paths.
bool PathLess(const std::wstring& a, const std::wstring& b);

}  // namespace UtilFunc
