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
