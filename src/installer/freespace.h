#pragma once
// The free space of the target volume against the package's unpacked size,
// asked before anything is created: the staging folder needs all of it, also
// when an install replaces an earlier one.
#include <windows.h>

#include <cstdint>
#include <string>

struct SpaceShortage {
  std::wstring volume;   // "D:\"
  ULONGLONG needed = 0;  // bytes
  ULONGLONG free = 0;    // bytes available to the caller
};

// The nearest folder at or above `folder` that exists (the install folder
// itself need not exist yet); empty when there is none.
std::wstring NearestExistingFolder(const std::wstring& folder);
// The root of the volume that `folder` lies on, as the user knows it ("D:\").
std::wstring VolumeOf(const std::wstring& folder);
// Bytes available to the caller on the volume of `folder`; false when unknown.
bool VolumeFreeBytes(const std::wstring& folder, ULONGLONG* bytes);
// The unpacked size in the package header behind `image`; false when the file
// carries no package.
bool PackageUnpackedSize(const std::wstring& image, uint32_t* size);

// Whole megabytes: what is needed rounded up, what is free rounded down, so
// the figures never read as if there were enough.
ULONGLONG NeededMB(ULONGLONG bytes);
ULONGLONG FreeMB(ULONGLONG bytes);
// The message box text: the "spacelack" line, then the volume and the figures.
std::wstring ShortageText(const SpaceShortage& s);
// The same for the log.
std::string ShortageLogText(const SpaceShortage& s);
