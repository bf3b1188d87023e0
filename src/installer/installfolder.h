#pragma once
// Where an install goes when the user does not choose: the folder of a
// previous install, else Program Files\Tarrow.
#include <string>

// The App Paths entry of the application; its "Path" value is written by the
// install section of setup.xml.
extern const wchar_t kAppPathsKey[];

// Program Files (the 32-bit one) + "app_dir_name", without a trailing backslash.
std::wstring ProgramFilesInstallRoot();

// The "Path" value of HKLM\`appPathsKey` in the 32-bit view when it is a
// string naming an existing folder (double quotes removed), else
// ProgramFilesInstallRoot() with a trailing backslash. The key is only read:
// looking never creates it.
std::wstring GetDefaultInstallPath(const wchar_t* appPathsKey = kAppPathsKey);

// Where a silent install goes without /D: the folder GetDefaultInstallPath
// finds, but only when it really holds an installation (its Corvo.ini), so
// that an upgrade lands beside the files it replaces; else the default.
std::wstring SilentInstallRoot(const wchar_t* appPathsKey = kAppPathsKey);

// A /D folder that can hold an install: a full local path below a drive's
// root that is not a file. The log names what is wrong otherwise.
bool UsableInstallFolder(const std::wstring& folder);
