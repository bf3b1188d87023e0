/*
 * Deletes batches of folders on background threads. Start stores each batch in a list so that its
 * thread's reference stays valid, and Wait joins every thread before clearing them.
 */
#include "libinstall/folderremoval.h"

#include <windows.h>

#include <system_error>

#include "common/log.h"
#include "common/utilfunc.h"

void CFolderRemoval::Remove(const std::wstring& folder) {
  UtilFunc::CFileOpState state;
  UtilFunc::DeleteFolder(folder, 1, &state);
  // Success is judged by the folder being gone afterwards, not by the delete's own outcome.
  if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  TLOG_INFO << "目录未能删除,文件在使用中:" << UtilFunc::LogText(folder);
  UtilFunc::LeaveFolderForRestart(folder);
}

void CFolderRemoval::RemoveAll(const std::vector<std::wstring>& folders) {
  // Nothing may escape the thread: a folder that throws is left as it is.
  try {
    for (const std::wstring& folder : folders) Remove(folder);
  } catch (const std::exception& e) {
    TLOG_ERROR << "删除旧目录失败:" << e.what();
  }
}

void CFolderRemoval::Start(std::vector<std::wstring> folders) {
  if (folders.empty()) return;
  const std::vector<std::wstring>& batch = batches_.emplace_back(std::move(folders));
  try {
    threads_.emplace_back([&batch] { RemoveAll(batch); });
  } catch (const std::system_error& e) {
    TLOG_INFO << "无法启动删除线程,直接删除:" << e.what();
    RemoveAll(batch);
  }
}

void CFolderRemoval::Wait() {
  // Batches are cleared only after every join, since running threads still read them.
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  batches_.clear();
}
