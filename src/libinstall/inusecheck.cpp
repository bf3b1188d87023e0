/*
 * Walks the source tree recursively and, for each file, probes the file at the same relative place
 * below target by opening it for deletion. The first sharing violation ends the walk and reports
 * that target path. Source folders that are reparse points are not entered. skip applies only at
 * the top level, because the recursive calls pass null.
 */
#include "libinstall/inusecheck.h"

#include <windows.h>

#include <algorithm>

#include "common/handles.h"
#include "common/utilfunc.h"

bool FindReplacedFileInUse(const std::wstring& source, const std::wstring& target, std::wstring* inUse,
                           const wchar_t* skip, const std::vector<std::wstring>* checked) {
  WIN32_FIND_DATAW fd;
  // The pattern relies on source ending in a backslash, so that "*" lists its contents.
  UtilFunc::CFindHandle find(FindFirstFileW((source + L"*").c_str(), &fd));
  if (!find) return false;
  do {
    if (UtilFunc::IsDotsName(fd.cFileName)) continue;
    const std::wstring to = target + fd.cFileName;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Junctions and links in source are not followed, so the walk stays inside the real tree.
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      if (skip && !wcscmp(fd.cFileName, skip)) continue;
      if (FindReplacedFileInUse(source + fd.cFileName + L"\\", to + L"\\", inUse, nullptr, checked)) return true;
      continue;
    }
    // binary_search needs checked sorted, with entries written as full source paths (source plus
    // file name).
    if (checked && std::binary_search(checked->begin(), checked->end(), source + fd.cFileName)) continue;
    // Every kind of sharing offered: only a holder that refuses deletion
    // makes this fail (no file there, or a folder, fails otherwise).
    UtilFunc::CHandle probe(CreateFileW(to.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // Any other failure, such as a missing file or denied access, does not count as in use.
    if (!probe && GetLastError() == ERROR_SHARING_VIOLATION) {
      *inUse = to;
      return true;
    }
  } while (FindNextFileW(find.get(), &fd));
  return false;
}
