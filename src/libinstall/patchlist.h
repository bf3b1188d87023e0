#pragma once
// A patch's list of the files it takes from the installed base version
// instead of carrying them: UTF-8 lines, each ending in "\n":
//   base <version>
//   <size> <SHA-256 in 64 lowercase hex digits> <path in the version folder>
// where a path "../x" names the item x of the install root, as in the archive.
// The list comes with the package, so every part is checked before use.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PatchItem {
  std::wstring path;  // relative to the version folder, "\"-separated; "..\x" for a root item
  uint64_t size = 0;
  std::array<uint8_t, 32> sha256 = {};

  bool InRoot() const { return path.compare(0, 3, L"..\\") == 0; }
  // Where the item is, for a version folder ending in "\".
  std::wstring PathBelow(const std::wstring& versionFolder) const;
};

struct PatchList {
  std::wstring base;  // the base version's folder name
  std::vector<PatchItem> items;
};

// False, with the reason for the log in `error`, unless `text` is a whole
// list: a safe base name, decimal sizes, 64-digit hashes, safe paths inside
// the version folder or the root, no path twice (in any case) and the last
// line ended.
bool ParsePatchList(const std::string& text, PatchList* list, std::string* error);
