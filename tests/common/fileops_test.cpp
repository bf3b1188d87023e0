/*
 * Tests the UtilFunc file helpers on real files in temporary folders: path string edits, deleting
 * a file or folder, moving a folder with retries and a copy fallback, and moving one folder over
 * another. Each test builds a tree, often holds a file open through Hold to force a failure, then
 * checks what stayed, what moved and which log lines followed the LogSize mark taken before the
 * call. While a CRecordingSleeper lives, it receives the retry waits, so tests check their sum
 * instead of sleeping. CFileOpState is checked for the first error code, the files left and a
 * cancel callback.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/handles.h"
#include "common/log.h"
#include "common/sleeper.h"
#include "common/utilfunc.h"
#include "support/testutil.h"

using testutil::CTempDir;
using testutil::Exists;
using testutil::IsDir;

namespace {

using testutil::PendingRenames;

// Records the retry waits instead of sleeping through them.
class CRecordingSleeper : public UtilFunc::ISleeper {
 public:
  // Handing this to CSleeperScope makes the recorder the sleeper the helpers use, for exactly as
  // long as this object exists.
  CRecordingSleeper() : scope_(this) {}
  // Only adds up the requested wait, so tests run without delay and can assert the total.
  void Sleep(DWORD ms) override { total += ms; }
  DWORD total = 0;

 private:
  UtilFunc::CSleeperScope scope_;
};

// Opens an existing file for reading with the given share mode; share 0 makes every other open
// fail with a sharing violation, while read and write sharing without delete still blocks deleting
// and renaming.
UtilFunc::CHandle Hold(const std::wstring& path, DWORD share) {
  return UtilFunc::CHandle(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
}

std::string Read(const std::wstring& path) {
  std::string s;
  testutil::ReadFile(path, &s);
  return s;
}

bool Contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// A copy of the test library, loaded: the system lets it be renamed, not deleted.
struct CLoadedCopy {
  // An existing file at path is overwritten, then loaded; a failed copy or load leaves module
  // invalid, which the tests assert against.
  explicit CLoadedCopy(const std::wstring& path) {
    CopyFileW((testutil::ModuleDir() + L"tarrow_testdll.dll").c_str(), path.c_str(), FALSE);
    module.reset(LoadLibraryW(path.c_str()));
  }
  UtilFunc::CModule module;
};

// Returns a copy with each character passed through towlower; paths are lowercased before they are
// looked for in PendingRenames().
std::wstring Lower(std::wstring s) {
  std::transform(s.begin(), s.end(), s.begin(), towlower);
  return s;
}

// Entry names of a folder in the order the file system lists them.
std::vector<std::wstring> Listing(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  // The pattern appends "*" directly, so dir must end in a backslash; a folder that cannot be
  // listed yields an empty list.
  UtilFunc::CFindHandle find(FindFirstFileW((dir + L"*").c_str(), &fd));
  if (!find) return names;
  do {
    std::wstring n = fd.cFileName;
    if (n != L"." && n != L"..") names.push_back(n);
  } while (FindNextFileW(find.get(), &fd));
  return names;
}

}  // namespace

TEST(PathStrings, Table) {
  struct Case {
    void (*fn)(std::wstring&);
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {UtilFunc::EnsureTrailingBackslash, L"C:\\a", L"C:\\a\\"},
      {UtilFunc::EnsureTrailingBackslash, L"C:\\a\\", L"C:\\a\\"},
      {UtilFunc::EnsureTrailingBackslash, L"", L"\\"},
      {UtilFunc::StripTrailingBackslashes, L"C:\\a\\\\\\", L"C:\\a"},
      {UtilFunc::StripTrailingBackslashes, L"C:\\a", L"C:\\a"},
      {UtilFunc::StripTrailingBackslashes, L"\\\\", L""},
      {UtilFunc::UpperDriveLetter, L"d:\\Tarrow", L"D:\\Tarrow"},
      {UtilFunc::UpperDriveLetter, L"D:\\x", L"D:\\x"},
      {UtilFunc::UpperDriveLetter, L"", L""},
  };
  // Each helper edits the string in place: an empty string gains a single backslash, and a string
  // of only backslashes is stripped to empty.
  for (const Case& c : cases) {
    std::wstring s = c.in;
    c.fn(s);
    EXPECT_EQ(s, c.out);
  }
}

TEST(FileDelete, ReadOnlyFileGoes) {
  CTempDir dir;
  std::wstring f = dir / L"ro.txt";
  ASSERT_TRUE(testutil::WriteFile(f, "x"));
  // The read-only attribute alone would make a plain delete fail; the helper still removes the
  // file.
  SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_NE(UtilFunc::DeleteFileW(f), 0);
  EXPECT_FALSE(Exists(f));
}

TEST(FileDelete, LoadedLibraryMovesAsideAndIsDeletedAtRestart) {
  CTempDir dir;
  std::wstring f = dir / L"x.dll";
  std::wstring side = f + L".tmp";
  // A stale side file already holds the .tmp name, so the helper has to replace it before moving
  // the loaded library there.
  ASSERT_TRUE(testutil::WriteFile(side, "stale side file"));
  CLoadedCopy loaded(f);
  ASSERT_TRUE(loaded.module.valid());
  // Marks the log size so LogTail returns only the lines written by the delete below.
  size_t before = testutil::LogSize();

  EXPECT_NE(UtilFunc::DeleteFileW(f), 0);
  EXPECT_FALSE(Exists(f));
  // The side file now starts with the executable header of the moved library, not the stale text.
  EXPECT_EQ(Read(side).substr(0, 2), "MZ");
  EXPECT_NE(PendingRenames().find(Lower(L"\\??\\" + side)), std::wstring::npos);
  std::string log = testutil::LogTail(before);
  EXPECT_TRUE(Contains(log, "删除文件失败，path:")) << log;
  EXPECT_TRUE(Contains(log, "重启后删除文件，path:" + UtilFunc::LogText(side))) << log;
}

TEST(FileDelete, LockedSideNameChangesNothing) {
  CTempDir dir;
  std::wstring f = dir / L"x.dll";
  std::wstring side = f + L".tmp";
  ASSERT_TRUE(testutil::WriteFile(side, "held"));
  CLoadedCopy loaded(f);
  ASSERT_TRUE(loaded.module.valid());
  // Holding the side file with no sharing stops it from being replaced, so the loaded library has
  // nowhere to go.
  UtilFunc::CHandle held = Hold(side, 0);
  ASSERT_TRUE(held.valid());
  size_t before = testutil::LogSize();

  EXPECT_EQ(UtilFunc::DeleteFileW(f), 0);
  EXPECT_TRUE(Exists(f));
  // The handle is released first, since with no sharing it would also block this read.
  held.reset();
  EXPECT_EQ(Read(side), "held");
  EXPECT_TRUE(Contains(testutil::LogTail(before), "删除老的tmp文件失败，path:"));
}

TEST(FileDelete, FileOpenWithoutDeleteSharingStays) {
  // Such a handle blocks a rename as well as a delete.
  CTempDir dir;
  std::wstring f = dir / L"open.txt";
  ASSERT_TRUE(testutil::WriteFile(f, "data"));
  UtilFunc::CHandle held = Hold(f, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(held.valid());
  size_t before = testutil::LogSize();

  EXPECT_EQ(UtilFunc::DeleteFileW(f), 0);
  held.reset();
  EXPECT_EQ(Read(f), "data");
  // No side file is made when moving the file aside fails.
  EXPECT_FALSE(Exists(f + L".tmp"));
  EXPECT_TRUE(Contains(testutil::LogTail(before), "移动文件失败:"));
}

TEST(DeleteFolder, RemoveSelfTable) {
  struct Case {
    int removeSelf;
    bool foldersRemain;
  } cases[] = {{0, true}, {1, false}};
  for (const Case& c : cases) {
    CTempDir dir;
    std::wstring root = dir / L"root";
    ASSERT_TRUE(testutil::WriteFileMkdirs(root + L"\\a.txt", "a"));
    ASSERT_TRUE(testutil::WriteFileMkdirs(root + L"\\sub\\deeper\\c.txt", "c"));
    ASSERT_TRUE(testutil::WriteFileMkdirs(root + L"\\sub\\b.txt", "b"));
    CreateDirectoryW((root + L"\\empty").c_str(), nullptr);
    // A read-only file deep in the tree has to go as well.
    SetFileAttributesW((root + L"\\sub\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY);

    // With removeSelf 0 every file goes but all folders, empty ones included, remain; with 1 the
    // root and everything under it go; the call returns 1 either way.
    EXPECT_EQ(UtilFunc::DeleteFolder(root, c.removeSelf), 1) << c.removeSelf;
    EXPECT_FALSE(Exists(root + L"\\a.txt"));
    EXPECT_FALSE(Exists(root + L"\\sub\\b.txt"));
    EXPECT_FALSE(Exists(root + L"\\sub\\deeper\\c.txt"));
    EXPECT_EQ(IsDir(root + L"\\sub\\deeper"), c.foldersRemain);
    EXPECT_EQ(IsDir(root + L"\\empty"), c.foldersRemain);
    EXPECT_EQ(IsDir(root), c.foldersRemain);
  }
}

TEST(DeleteFolder, MissingPathFails) {
  CTempDir dir;
  // Empty paths never reach the drive root.
  EXPECT_EQ(UtilFunc::DeleteFolder(L"", 0), 0);
  // Moving from an empty path fails before the target folder is created, unlike a missing source
  // folder.
  EXPECT_EQ(UtilFunc::MoveFolder(L"", dir / L"dst", 1), 0);
  EXPECT_FALSE(testutil::Exists(dir / L"dst"));
  // A missing folder fails even when it is only to be emptied.
  EXPECT_EQ(UtilFunc::DeleteFolder(dir / L"missing", 0), 0);
  size_t before = testutil::LogSize();
  EXPECT_EQ(UtilFunc::DeleteFolder(dir / L"missing", 1), 0);
  std::string log = testutil::LogTail(before);
  // The code is the removal's own (path not found), not one the logger left.
  EXPECT_TRUE(Contains(log, "RemoveDirectory失败,last error:2") || Contains(log, "RemoveDirectory失败,last error:3"))
      << log;
}

TEST(MoveFolder, MovesTreeWithoutWaiting) {
  CRecordingSleeper sleeper;
  CTempDir dir;
  std::wstring src = dir / L"src", dst = dir / L"dst";
  ASSERT_TRUE(testutil::WriteFileMkdirs(src + L"\\a.txt", "a"));
  ASSERT_TRUE(testutil::WriteFileMkdirs(src + L"\\sub\\deep\\c.txt", "c"));
  EXPECT_EQ(UtilFunc::MoveFolder(src, dst, 0), 1);
  EXPECT_EQ(Read(dst + L"\\a.txt"), "a");
  EXPECT_EQ(Read(dst + L"\\sub\\deep\\c.txt"), "c");
  EXPECT_FALSE(Exists(src));
  // No retry was needed, so no wait was recorded.
  EXPECT_EQ(sleeper.total, 0u);
}

TEST(MoveFolder, ExistingTargetFileIsReplacedByCopy) {
  CRecordingSleeper sleeper;
  CTempDir dir;
  std::wstring src = dir / L"src", dst = dir / L"dst";
  ASSERT_TRUE(testutil::WriteFileMkdirs(src + L"\\a.txt", "new"));
  ASSERT_TRUE(testutil::WriteFileMkdirs(dst + L"\\a.txt", "old"));
  size_t before = testutil::LogSize();

  EXPECT_EQ(UtilFunc::MoveFolder(src, dst, 0), 1);
  EXPECT_EQ(Read(dst + L"\\a.txt"), "new");
  EXPECT_EQ(Read(src + L"\\a.txt"), "new");
  // The rename fails because the target exists (183) and is tried five times with 1000 ms waits,
  // then the file is copied instead; the source file stays, so the source folder cannot be
  // removed.
  EXPECT_EQ(sleeper.total, 5u * 1000u);
  std::string log = testutil::LogTail(before);
  EXPECT_TRUE(Contains(log, "MoveFile失败,last error:183")) << log;
  EXPECT_TRUE(Contains(log, "移动文件重试5次后仍失败，改用copyfile:")) << log;
  EXPECT_TRUE(Contains(log, "RemoveDirectory失败,last error:")) << log;
}

TEST(MoveFolder, UnmovableFileStopsOrIsSkipped) {
  struct Case {
    int skip;
    int result;
  } cases[] = {{0, 0}, {1, 1}};
  for (const Case& c : cases) {
    CRecordingSleeper sleeper;
    CTempDir dir;
    std::wstring src = dir / L"src\\", dst = dir / L"dst\\";
    for (const wchar_t* n : {L"a.txt", L"m.txt", L"x.txt", L"z.txt"})
      ASSERT_TRUE(testutil::WriteFileMkdirs(src + n, "data"));
    // Read before the move, this order tells which files the walk reaches before the held one.
    std::vector<std::wstring> order = Listing(src);
    // With no sharing the file can be neither moved nor copied.
    UtilFunc::CHandle held = Hold(src + L"m.txt", 0);
    ASSERT_TRUE(held.valid());
    size_t before = testutil::LogSize();

    EXPECT_EQ(UtilFunc::MoveFolder(src, dst, c.skip), c.result) << c.skip;
    bool afterLocked = false;
    for (const std::wstring& n : order) {
      if (n == L"m.txt") {
        afterLocked = true;
        EXPECT_TRUE(Exists(src + n));
        EXPECT_FALSE(Exists(dst + n));
        continue;
      }
      // When skipping, every other file moves; when stopping, only those listed before the held
      // file do.
      bool moved = c.skip || !afterLocked;
      EXPECT_EQ(Exists(dst + n), moved) << c.skip;
      EXPECT_EQ(Exists(src + n), !moved) << c.skip;
    }
    // Five 1000 ms move retries and five 500 ms copy retries for the held file, in both cases.
    EXPECT_EQ(sleeper.total, 5u * 1000u + 5u * 500u);
    // The copy-failure log line is written only when the walk stops, not when the file is skipped.
    EXPECT_EQ(Contains(testutil::LogTail(before), "copyfile重试5次后仍失败："), c.skip == 0);
  }
}

TEST(MoveFolder, SubfolderFailureDoesNotFailTheTop) {
  CRecordingSleeper sleeper;
  CTempDir dir;
  std::wstring src = dir / L"src\\", dst = dir / L"dst\\";
  ASSERT_TRUE(testutil::WriteFileMkdirs(src + L"sub\\held.txt", "h"));
  ASSERT_TRUE(testutil::WriteFileMkdirs(src + L"top.txt", "t"));
  UtilFunc::CHandle held = Hold(src + L"sub\\held.txt", 0);
  // A held file inside a subfolder leaves the top-level move reporting success, and top.txt still
  // moves.
  EXPECT_EQ(UtilFunc::MoveFolder(src, dst, 0), 1);
  EXPECT_EQ(Read(dst + L"top.txt"), "t");
  EXPECT_TRUE(Exists(src + L"sub\\held.txt"));
}

TEST(MoveFolder, MissingSourceCreatesTargetAndFails) {
  CTempDir dir;
  // The target folder is created before the missing source is found, and it remains.
  EXPECT_EQ(UtilFunc::MoveFolder(dir / L"missing", dir / L"dst", 0), 0);
  EXPECT_TRUE(IsDir(dir / L"dst"));
}

TEST(MoveFolderOver, ReplacesInPlaceAndDeletesWhatTheSourceLacks) {
  CRecordingSleeper sleeper;
  CTempDir dir;
  std::wstring src = dir / L"src\\", dst = dir / L"dst\\";
  for (const wchar_t* n : {L"a.txt", L"ro.txt", L"sub\\b.txt", L"dir"})
    ASSERT_TRUE(testutil::WriteFileMkdirs(src + n, "new"));
  for (const wchar_t* n :
       {L"a.txt", L"ro.txt", L"stale.txt", L"sub\\b.txt", L"sub\\gone.txt", L"kept\\x.txt", L"dir\\y.txt"})
    ASSERT_TRUE(testutil::WriteFileMkdirs(dst + n, "old"));
  // The read-only target file is still replaced.
  SetFileAttributesW((dst + L"ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);

  EXPECT_EQ(UtilFunc::MoveFolderOver(src, dst), 1);
  for (const wchar_t* n : {L"a.txt", L"ro.txt", L"sub\\b.txt"}) EXPECT_EQ(Read(dst + n), "new") << n;
  // Files with no counterpart in the source are deleted, including those inside folders, but the
  // folder kept itself remains.
  for (const wchar_t* n : {L"stale.txt", L"sub\\gone.txt", L"kept\\x.txt", L"dir\\y.txt"})
    EXPECT_FALSE(Exists(dst + n)) << n;
  EXPECT_TRUE(IsDir(dst + L"kept"));
  // A folder where the package has a file stays, and the file is skipped.
  EXPECT_TRUE(IsDir(dst + L"dir"));
  // Source files are moved, not copied.
  EXPECT_FALSE(Exists(src + L"a.txt"));
  // One full round of five 1000 ms move retries and five 500 ms copy retries; files present on
  // both sides add no waits.
  EXPECT_EQ(sleeper.total, 5u * 1000u + 5u * 500u);
}

TEST(MoveFolderOver, LoadedLibraryGoesAsideForTheNewFile) {
  CRecordingSleeper sleeper;
  CTempDir dir;
  std::wstring src = dir / L"src\\", dst = dir / L"dst\\";
  ASSERT_TRUE(testutil::WriteFileMkdirs(src + L"x.dll", "new"));
  CreateDirectoryW(dst.c_str(), nullptr);
  // The target's library is loaded, so it cannot simply be overwritten.
  CLoadedCopy loaded(dst + L"x.dll");
  ASSERT_TRUE(loaded.module.valid());

  // The loaded file is moved aside to x.dll.tmp and registered for deletion at restart, and the
  // new file takes its name without any retry waits.
  EXPECT_EQ(UtilFunc::MoveFolderOver(src, dst), 1);
  EXPECT_EQ(Read(dst + L"x.dll"), "new");
  EXPECT_EQ(Read(dst + L"x.dll.tmp").substr(0, 2), "MZ");
  EXPECT_NE(PendingRenames().find(Lower(L"\\??\\" + dst + L"x.dll.tmp")), std::wstring::npos);
  EXPECT_EQ(sleeper.total, 0u);
}

TEST(MoveFolderOver, StopInASubfolderLeavesNoOldFileBehindIt) {
  CRecordingSleeper sleeper;
  CTempDir dir;
  std::wstring src = dir / L"src\\", dst = dir / L"dst\\";
  for (const wchar_t* n : {L"a.txt", L"m.txt", L"x.txt", L"z.txt"}) {
    ASSERT_TRUE(testutil::WriteFileMkdirs(src + L"sub\\" + n, "new"));
    ASSERT_TRUE(testutil::WriteFileMkdirs(dst + L"sub\\" + n, "old"));
  }
  // Listing order of the source subfolder tells which files come before the held m.txt.
  std::vector<std::wstring> order = Listing(src + L"sub\\");
  UtilFunc::CHandle held = Hold(src + L"sub\\m.txt", 0);
  ASSERT_TRUE(held.valid());

  // The stop inside the subfolder still lets the top-level call return 1.
  EXPECT_EQ(UtilFunc::MoveFolderOver(src, dst), 1);
  bool afterLocked = false;
  for (const std::wstring& n : order) {
    if (n == L"m.txt") afterLocked = true;
    // As if the folder had been emptied first: new files up to the stop, none after.
    if (afterLocked)
      EXPECT_FALSE(Exists(dst + L"sub\\" + n)) << n;
    else
      EXPECT_EQ(Read(dst + L"sub\\" + n), "new") << n;
  }
}

// Folder links met in a tree are removed as links, never entered. The fixture
// is made by the test set-up step (see process.cmake).
TEST(DeleteFolder, DoesNotFollowFolderLinks) {
  // Skipped when no environment variable names the fixture folder.
  const char* fixture = std::getenv("TARROW_LINK_FIXTURE");
  if (!fixture) GTEST_SKIP() << "no link fixture";
  // The slash-separated path is turned into a backslash path under drive Z:.
  std::wstring base = L"Z:" + testutil::Widen(fixture);
  std::replace(base.begin(), base.end(), L'/', L'\\');
  const std::wstring keep = base + L"\\outside\\target\\keep.txt";
  DWORD attrs = GetFileAttributesW((base + L"\\tree\\link").c_str());
  ASSERT_NE(attrs, INVALID_FILE_ATTRIBUTES);
  // The fixture must really contain a folder link, or the test would prove nothing.
  ASSERT_TRUE(attrs & FILE_ATTRIBUTE_REPARSE_POINT);

  struct Case {
    const wchar_t* path;
    int removeSelf;
  } cases[] = {{L"\\tree", 0}, {L"\\tree", 1}, {L"\\toplink", 1}, {L"\\toplink", 0}};
  // The tree and the top-level link are each deleted with and without removeSelf; keep.txt,
  // reached only through the links, must survive every call.
  for (const Case& c : cases) {
    UtilFunc::DeleteFolder(base + c.path, c.removeSelf);
    EXPECT_EQ(Read(keep), "keep\n") << c.removeSelf;
  }
  // The tree's own files are gone.
  EXPECT_FALSE(Exists(base + L"\\tree\\a.txt"));
  EXPECT_FALSE(Exists(base + L"\\tree\\sub\\b.txt"));
}

// The state each helper fills holds the system's code of the first failure,
// taken at the failing call, and the files that stayed where they were.
TEST(FileOpState, FirstErrorAndFilesLeftTable) {
  // Stands for a count known only after listing: the held file plus every entry listed after it.
  const int kHeldAndAfter = -1;  // m.txt and what the listing gives after it
  struct Case {
    const char* name;
    int (*run)(const std::wstring& src, const std::wstring& dst, UtilFunc::CFileOpState* state);
    int result;
    int left;
  } cases[] = {
      {"delete file",
       [](const std::wstring& s, const std::wstring&, UtilFunc::CFileOpState* st) {
         return UtilFunc::DeleteFileW(s + L"m.txt", st);
       },
       0, 0},
      {"delete folder",
       [](const std::wstring& s, const std::wstring&, UtilFunc::CFileOpState* st) {
         return UtilFunc::DeleteFolder(s, 0, st);
       },
       1, 1},
      {"move skipping",
       [](const std::wstring& s, const std::wstring& d, UtilFunc::CFileOpState* st) {
         return UtilFunc::MoveFolder(s, d, 1, st);
       },
       1, 1},
      {"move stopping",
       [](const std::wstring& s, const std::wstring& d, UtilFunc::CFileOpState* st) {
         return UtilFunc::MoveFolder(s, d, 0, st);
       },
       0, kHeldAndAfter},
      {"move over",
       [](const std::wstring& s, const std::wstring& d, UtilFunc::CFileOpState* st) {
         return UtilFunc::MoveFolderOver(s, d, st);
       },
       1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRecordingSleeper sleeper;
    CTempDir dir;
    std::wstring src = dir / L"src\\", dst = dir / L"dst\\";
    for (const wchar_t* n : {L"a.txt", L"m.txt", L"z.txt"}) ASSERT_TRUE(testutil::WriteFileMkdirs(src + n, "new"));
    ASSERT_TRUE(testutil::WriteFileMkdirs(dst + L"m.txt", "old"));
    std::vector<std::wstring> order = Listing(src);
    // Entries from m.txt to the end of the listing: with a, m, z listed in that order, 2.
    const int heldAndAfter = static_cast<int>(order.end() - std::find(order.begin(), order.end(), L"m.txt"));
    UtilFunc::CHandle held = Hold(src + L"m.txt", 0);
    ASSERT_TRUE(held.valid());
    // Cleared so the recorded code can only come from a call that failed inside the helper.
    SetLastError(0);

    UtilFunc::CFileOpState state;
    // Deleting the file alone returns 0 and counts nothing left; the two skipping walks and
    // MoveFolderOver return 1 with the held file left; stopping leaves the held file and all after
    // it.
    EXPECT_EQ(c.run(src, dst, &state), c.result);
    EXPECT_TRUE(state.Failed());
    EXPECT_EQ(state.FirstError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(state.FilesLeft(), c.left == kHeldAndAfter ? heldAndAfter : c.left);
  }
}

// A stop is heard between the retries of a held file and ends the walk
// without a failure of its own.
TEST(FileOpState, CancelStopsTheRetriesAndTheWalk) {
  CRecordingSleeper sleeper;
  CTempDir dir;
  std::wstring src = dir / L"src\\", dst = dir / L"dst\\";
  for (const wchar_t* n : {L"m.txt", L"sub\\b.txt"}) ASSERT_TRUE(testutil::WriteFileMkdirs(src + n, "new"));
  UtilFunc::CHandle held = Hold(src + L"m.txt", 0);

  // The callback reports true once any wait has been recorded, so it is asked after the first 1000
  // ms retry wait and ends both the retries and the walk.
  UtilFunc::CFileOpState moving([&] { return sleeper.total > 0; });
  // A cancelled move returns 0 yet records no failure.
  EXPECT_EQ(UtilFunc::MoveFolder(src, dst, 1, &moving), 0);
  EXPECT_EQ(sleeper.total, 1000u);
  EXPECT_FALSE(moving.Failed());
  EXPECT_TRUE(Exists(src + L"m.txt"));

  // A callback that always returns true stops the delete before the folder goes, so the folder
  // stays and no failure is recorded.
  UtilFunc::CFileOpState deleting([] { return true; });
  EXPECT_EQ(UtilFunc::DeleteFolder(src, 1, &deleting), 0);
  EXPECT_TRUE(IsDir(src));
  EXPECT_FALSE(deleting.Failed());
}
