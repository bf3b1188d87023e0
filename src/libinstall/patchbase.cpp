/*
 * Checks an installed base version against a patch list, then places its files into the new
 * version folder. VerifyPatchBase hands out list indexes through an atomic counter to the calling
 * thread and its helpers, each hashing files into its own 1 MiB buffer. The first failure sets a
 * shared flag, and after that no new items are taken. PlacePatchBase works item by item on one
 * thread, linking each file or else copying it. Both poll `stop`, and the kind in the result tells
 * why they ended.
 */
#include "libinstall/patchbase.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "common/handles.h"
#include "libinstall/itempath.h"
#include "libinstall/sha256.h"

namespace {

const DWORD kReadChunk = 1u << 20;

PatchBaseResult Outcome(PatchBaseResult::Kind kind, const std::wstring& file, DWORD error = 0) {
  PatchBaseResult r;
  r.kind = kind;
  r.file = file;
  r.error = error;
  return r;
}

PatchBaseResult CheckFile(const PatchItem& item, const std::wstring& path, std::vector<char>& buffer,
                          const PatchStop& stop) {
  // Whoever holds the file may keep it: it is only read here.
  UtilFunc::CHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) {
    const DWORD err = GetLastError();
    // A missing file means the base is not the listed one, rather than a refusal by the system;
    // any other open error is returned with its code.
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return Outcome(PatchBaseResult::Changed, path);
    return Outcome(PatchBaseResult::Failed, path, err);
  }
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file.get(), &size)) return Outcome(PatchBaseResult::Failed, path, GetLastError());
  // A size mismatch decides without reading a byte.
  if (static_cast<uint64_t>(size.QuadPart) != item.size) return Outcome(PatchBaseResult::Changed, path);
  CSha256 hash;
  uint64_t left = item.size;
  while (left) {
    if (stop && stop()) return Outcome(PatchBaseResult::Cancelled, path);
    DWORD read = 0;
    // Each read asks for no more than the buffer holds or than is still expected. With 2.5 MiB
    // left and a 1 MiB buffer, the reads are 1, 1 and 0.5 MiB, and bytes past item.size are never
    // hashed.
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>(left, buffer.size()));
    if (!ReadFile(file.get(), buffer.data(), want, &read, nullptr)) {
      return Outcome(PatchBaseResult::Failed, path, GetLastError());
    }
    if (read == 0) return Outcome(PatchBaseResult::Changed, path);  // shrank meanwhile
    hash.Update(buffer.data(), read);
    left -= read;
  }
  return hash.Finish() == item.sha256 ? PatchBaseResult() : Outcome(PatchBaseResult::Changed, path);
}

}  // namespace

PatchBaseResult VerifyPatchBase(const PatchList& list, const std::wstring& baseFolder, const PatchStop& stop) {
  SYSTEM_INFO info = {};
  GetSystemInfo(&info);
  // The thread count is at least one and no more than the items. For example, 8 processors and 3
  // items give 3 threads, and an empty list gives 1, which finds nothing and returns Ok.
  const size_t threads = std::max<size_t>(
      1, std::min<size_t>(info.dwNumberOfProcessors ? info.dwNumberOfProcessors : 1, list.items.size()));
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex lock;
  // Of several failures the one listed first is told: the same every run.
  size_t firstIndex = SIZE_MAX;
  PatchBaseResult first;
  auto work = [&] {
    std::vector<char> buffer(kReadChunk);
    // Items already taken still finish after another thread has set `failed`; only new ones stop
    // being taken.
    for (size_t i; !failed && (i = next++) < list.items.size();) {
      PatchBaseResult r = CheckFile(list.items[i], list.items[i].PathBelow(baseFolder), buffer, stop);
      if (r.kind == PatchBaseResult::Ok) continue;
      std::lock_guard<std::mutex> guard(lock);
      if (i < firstIndex) {
        firstIndex = i;
        first = std::move(r);
      }
      failed = true;
    }
  };
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads do the same work
    }
  }
  // The calling thread works too. Every helper is joined before `first` is returned, because the
  // workers write it through references to these locals.
  work();
  for (std::thread& t : helpers) t.join();
  return first;
}

PatchBaseResult PlacePatchBase(const PatchList& list, const std::wstring& baseFolder, const std::wstring& folder,
                               const PatchStop& stop, const std::function<void(size_t index)>& placed) {
  UtilFunc::CKnownFolders folders;
  for (size_t i = 0; i < list.items.size(); ++i) {
    if (stop && stop()) return Outcome(PatchBaseResult::Cancelled, std::wstring());
    // A root item of the base's is where the new version's goes, checked already.
    if (list.items[i].InRoot()) {
      if (placed) placed(i);
      continue;
    }
    const std::wstring source = baseFolder + list.items[i].path, target = folder + list.items[i].path;
    // With `folder` ending in "\" and a relative path, a backslash is found. For "a.dll", the
    // folder ensured is the version folder itself.
    const size_t slash = target.find_last_of(L'\\');
    if (!folders.Ensure(target.substr(0, slash))) return Outcome(PatchBaseResult::Failed, target, GetLastError());
    if (CreateHardLinkW(target.c_str(), source.c_str(), nullptr)) {
      if (placed) placed(i);
      continue;
    }
    // A name the archive gave already must not be replaced, let alone written through.
    DWORD err = GetLastError();
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return Outcome(PatchBaseResult::Conflict, target);
    // A copy where the volume has no links, or refuses one more.
    if (!CopyFileW(source.c_str(), target.c_str(), TRUE)) {
      err = GetLastError();
      // CopyFileW is told to fail if the target exists, so an item the archive wrote stays
      // untouched and is reported as a conflict.
      const PatchBaseResult::Kind kind = err == ERROR_FILE_EXISTS ? PatchBaseResult::Conflict : PatchBaseResult::Failed;
      return Outcome(kind, target, err);
    }
    if (placed) placed(i);
  }
  return PatchBaseResult();
}
