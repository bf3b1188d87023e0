/*
 * Turns folders on disk into a Tree map from relative path to file bytes, so tests can compare an
 * extraction with the fixture it came from. Folders are keys ending in a backslash with empty
 * bytes. ExpectedGoodTree merges the fixture's root tree with its files tree placed under a stage
 * folder. FilesOf and ItemsOf then cut a tree down to its files, or to its files plus its empty
 * folders.
 */
#include "payloadfixture.h"

#include <windows.h>

#include <iterator>

#include "support/testutil.h"

namespace payloadtest {

namespace {

// Recursive: rel is empty or ends in a backslash, so root + rel + name is a full path. A folder
// that cannot be listed adds nothing.
void Walk(const std::wstring& root, const std::wstring& rel, Tree* tree) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((root + rel + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      (*tree)[rel + name + L"\\"] = std::string();
      Walk(root, rel + name + L"\\", tree);
    } else {
      std::string bytes;
      testutil::ReadFile(root + rel + name, &bytes);
      (*tree)[rel + name] = bytes;
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

}  // namespace

std::wstring Fixture(const std::wstring& name) { return testutil::ModuleDir() + L"payload\\" + name; }

Tree ReadTree(const std::wstring& root) {
  Tree tree;
  Walk(root, L"", &tree);
  return tree;
}

Tree ExpectedGoodTree(const std::wstring& stage) {
  Tree tree = ReadTree(Fixture(L"tree\\root\\"));
  // The stage folder is an entry of its own, just like any folder that Walk finds.
  tree[stage] = std::string();
  for (const auto& entry : ReadTree(Fixture(L"tree\\files\\"))) tree[stage + entry.first] = entry.second;
  return tree;
}

Tree FilesOf(const Tree& tree) {
  Tree files;
  for (const auto& entry : tree)
    if (entry.first.back() != L'\\') files.insert(entry);
  return files;
}

Tree ItemsOf(const Tree& tree) {
  Tree items;
  for (auto it = tree.begin(); it != tree.end(); ++it) {
    const std::wstring& name = it->first;
    auto next = std::next(it);
    // Sorted, so anything inside a folder follows it directly.
    const bool emptyFolder =
        name.back() == L'\\' && (next == tree.end() || next->first.compare(0, name.size(), name) != 0);
    if (name.back() != L'\\' || emptyFolder) items.insert(*it);
  }
  return items;
}

uint32_t ItemCount(const Tree& tree) { return static_cast<uint32_t>(ItemsOf(tree).size()); }

}  // namespace payloadtest
