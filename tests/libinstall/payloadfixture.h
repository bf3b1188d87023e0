#pragma once
// The payload fixtures built by makefixtures.sh next to the test programs,
// and a byte-for-byte picture of a folder tree to compare results with.
#include <cstdint>
#include <map>
#include <string>

namespace payloadtest {

// Relative path -> file bytes; folders appear as "name\" with empty bytes.
using Tree = std::map<std::wstring, std::string>;

// <test program folder>\payload\<name>
std::wstring Fixture(const std::wstring& name);
// Everything below `root` (with a trailing backslash).
Tree ReadTree(const std::wstring& root);
// What the regular package leaves below an install root when extracted into
// root + `stage` (a folder name ending in "\").
Tree ExpectedGoodTree(const std::wstring& stage);
// Only the files of a tree (folders dropped).
Tree FilesOf(const Tree& tree);
// The archive items a tree stands for: its files and its empty folders.
Tree ItemsOf(const Tree& tree);
uint32_t ItemCount(const Tree& tree);

}  // namespace payloadtest
