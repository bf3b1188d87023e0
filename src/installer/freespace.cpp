/*
 * Checks whether the target volume can hold the unpacked package and words the answer when it
 * cannot. A target folder that does not exist yet is first walked up to an existing ancestor,
 * which GetVolumePathNameW and GetDiskFreeSpaceExW need. The package size comes from the header of
 * the given image. The MB helpers round against the user before ShortageText and ShortageLogText
 * format the figures.
 */
#include "installer/freespace.h"

#include "common/handles.h"
#include "common/log.h"
#include "common/stringtable.h"
#include "common/utilfunc.h"
#include "libinstall/packageheader.h"

namespace {

const ULONGLONG kMB = 1024 * 1024;

bool IsFolder(const std::wstring& path) {
  const DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::wstring NearestExistingFolder(const std::wstring& folder) {
  std::wstring path = folder;
  for (;;) {
    UtilFunc::StripTrailingBackslashes(path);
    if (path.empty()) return path;
    // A drive alone ("D:") means its current folder: ask for its root.
    if (path.size() == 2 && path[1] == L':') return IsFolder(path + L"\\") ? path + L"\\" : std::wstring();
    if (IsFolder(path)) return path + L"\\";
    const size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos) return std::wstring();
    path.resize(cut);
  }
}

std::wstring VolumeOf(const std::wstring& folder) {
  const std::wstring existing = NearestExistingFolder(folder);
  wchar_t volume[MAX_PATH] = {};
  if (!existing.empty() && GetVolumePathNameW(existing.c_str(), volume, MAX_PATH)) return volume;
  // When there is no existing folder or no volume path, a drive-letter path still names its root;
  // any other path gives whatever existed, possibly empty.
  if (folder.size() >= 2 && folder[1] == L':') return folder.substr(0, 2) + L"\\";
  return existing;
}

bool VolumeFreeBytes(const std::wstring& folder, ULONGLONG* bytes) {
  const std::wstring existing = NearestExistingFolder(folder);
  ULARGE_INTEGER available;
  if (existing.empty() || !GetDiskFreeSpaceExW(existing.c_str(), &available, nullptr, nullptr)) return false;
  *bytes = available.QuadPart;
  return true;
}

bool PackageUnpackedSize(const std::wstring& image, uint32_t* size) {
  // Read, not mapped: a whole view of a large installer may not fit a 32-bit
  // process's address space.
  UtilFunc::CHandle file(CreateFileW(image.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER length = {};
  if (!file || !GetFileSizeEx(file.get(), &length) || length.QuadPart <= 0) return false;
  UtilFunc::PackageHeader header;
  if (!UtilFunc::ParsePackageHeader(UtilFunc::FileImageReader(file.get()), static_cast<uint64_t>(length.QuadPart),
                                    &header))
    return false;
  *size = header.unpackedSize;
  return true;
}

// 1 byte needs 1 MB and 1,048,577 bytes need 2, while 1,048,575 free bytes read as 0 MB.
ULONGLONG NeededMB(ULONGLONG bytes) { return (bytes + kMB - 1) / kMB; }
ULONGLONG FreeMB(ULONGLONG bytes) { return bytes / kMB; }

std::wstring ShortageText(const SpaceShortage& s) {
  return GetString(L"spacelack") + L"\n" + s.volume + L"  " + GetString(L"needspace") +
         std::to_wstring(NeededMB(s.needed)) + L" MB  " + GetString(L"freespace") + std::to_wstring(FreeMB(s.free)) +
         L" MB";
}

std::string ShortageLogText(const SpaceShortage& s) {
  return "可用空间不足,磁盘:" + UtilFunc::LogText(s.volume) + " 所需空间:" + std::to_string(NeededMB(s.needed)) +
         "MB 可用空间:" + std::to_string(FreeMB(s.free)) + "MB";
}
