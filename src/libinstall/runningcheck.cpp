/*
 * Decides whether installation may begin while the main program or the installed version's
 * renderer is running. CSystemPrograms hands the checks, termination and waits to UtilFunc.
 * CRunningProgramCheck goes through the IRunningPrograms it is given, so those steps can be
 * replaced.
 */
#include "libinstall/runningcheck.h"

#include <utility>

#include "common/log.h"
#include "common/sleeper.h"
#include "common/utilfunc.h"
#include "libinstall/installedversion.h"

namespace {
// The programs get this long to end after being told to, in these steps.
constexpr DWORD kEndWaitMs = 5000;
constexpr DWORD kEndPollMs = 500;
}  // namespace

bool CSystemPrograms::IsRunning(const std::wstring& path) { return UtilFunc::IsPathFileRunning(path) != 0; }

void CSystemPrograms::Terminate(const std::wstring& path) { UtilFunc::TerminatePathFileProcesses(path); }

void CSystemPrograms::Wait(DWORD ms) { UtilFunc::SleepFor(ms); }

CRunningProgramCheck::CRunningProgramCheck(std::wstring root, RunningCheckTexts texts, IRunningPrograms& programs,
                                           AskUserFn ask)
    : root_(std::move(root)), texts_(std::move(texts)), programs_(programs), ask_(std::move(ask)) {}

bool CRunningProgramCheck::AnyRunning(const std::wstring& main, const std::wstring& render) {
  return programs_.IsRunning(main) || programs_.IsRunning(render);
}

void CRunningProgramCheck::TerminateBoth(const std::wstring& main, const std::wstring& render) {
  programs_.Terminate(main);
  programs_.Terminate(render);
}

bool CRunningProgramCheck::MayStart() {
  for (;;) {
    const std::wstring main = root_ + texts_.mainExe;
    // The version is read again on every round, so the renderer path follows the version installed
    // at that moment.
    std::wstring versionFolder = root_ + ReadInstalledVersion(root_);
    UtilFunc::EnsureTrailingBackslash(versionFolder);
    const std::wstring render = versionFolder + texts_.renderExe;
    if (!AnyRunning(main, render)) return true;

    const RunningAnswer answer = ask_ ? ask_(texts_.title, texts_.question) : RunningAnswer::NoAnswer;
    if (answer == RunningAnswer::Keep) return false;
    // Without an ask function the answer is NoAnswer, and installation goes ahead.
    if (answer == RunningAnswer::NoAnswer) return true;

    TerminateBoth(main, render);
    // There are ten waits of 500 ms at most. If either program still runs, both are told to end
    // once more, and the next round checks again and asks again.
    for (DWORD waited = 0; waited < kEndWaitMs; waited += kEndPollMs) {
      programs_.Wait(kEndPollMs);
      if (!AnyRunning(main, render)) return true;
    }
    TLOG_ERROR << "结束正在运行的程序超时:" << UtilFunc::LogText(main);
    TerminateBoth(main, render);
  }
}
