#pragma once
// Removes folders that no installation uses any more (old versions, a version
// folder set aside by a repair) on a thread of its own, so that the install
// goes on meanwhile. What cannot go now (a file in use) is left for the next
// restart, the folders with it.
#include <list>
#include <string>
#include <thread>
#include <vector>

class CFolderRemoval {
 public:
  CFolderRemoval() = default;
  ~CFolderRemoval() { Wait(); }
  CFolderRemoval(const CFolderRemoval&) = delete;
  CFolderRemoval& operator=(const CFolderRemoval&) = delete;

  // Starts removing `folders` (full paths) beside any earlier batch; without
  // a thread they are removed before it returns.
  void Start(std::vector<std::wstring> folders);
  // Returns once every folder started is gone or left for the restart.
  void Wait();

  // Removes one folder now, as the thread does.
  static void Remove(const std::wstring& folder);

 private:
  static void RemoveAll(const std::vector<std::wstring>& folders);

  std::list<std::vector<std::wstring>> batches_;  // each its thread's, until Wait
  std::vector<std::thread> threads_;
};
