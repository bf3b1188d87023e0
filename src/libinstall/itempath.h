#pragma once
// Where an archive item may be written. Item names come from the package, so
// they are checked before anything touches the disk.
#include <string>
#include <unordered_set>

namespace UtilFunc {

// A relative name made of plain parts separated by "\" or "/": no drive,
// no UNC or rooted path, no ":", no empty, "." or dot-only parts, no part
// ending in a dot or blank, no control or wildcard characters. One leading
// ".." is allowed (the item goes to the install root), nowhere else.
bool IsSafeArchiveItemName(const std::wstring& name);

// The full target path of item `name` extracted into `outFolder`. Names
// starting with ".." land in the parent of `outFolder` (the install root);
// every result lies inside that root. False for unsafe names, or for ".."
// names when `outFolder` has no parent.
bool ResolveArchiveItemPath(const std::wstring& outFolder, const std::wstring& name, std::wstring* path);

// Creates `folder` with all its missing parents; true when it exists afterwards
// (false with the last error set when it cannot be made or a file is in the way).
bool CreateFolderTree(const std::wstring& folder);

// The folders one extraction has made or found: each is asked of the file
// system once, not once for every file it receives.
class CKnownFolders {
 public:
  // CreateFolderTree, unless `folder` (spelled the same way) was ensured before.
  bool Ensure(const std::wstring& folder);
  void Clear() { known_.clear(); }

 private:
  std::unordered_set<std::wstring> known_;
};

}  // namespace UtilFunc
