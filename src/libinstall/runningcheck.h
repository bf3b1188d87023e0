#pragma once
// Before an install or an uninstall: is the application (or its render
// process) running from the install root, and may the user have it ended?
// Both programs ask through this one check.
#include <windows.h>

#include <functional>
#include <string>

// The processes as the check sees them; the system's by default, a script in
// tests.
class IRunningPrograms {
 public:
  virtual bool IsRunning(const std::wstring& path) = 0;
  virtual void Terminate(const std::wstring& path) = 0;
  virtual void Wait(DWORD ms) = 0;

 protected:
  ~IRunningPrograms() = default;
};

class CSystemPrograms : public IRunningPrograms {
 public:
  bool IsRunning(const std::wstring& path) override;
  void Terminate(const std::wstring& path) override;
  // Through the process-wide sleeper (common/sleeper.h).
  void Wait(DWORD ms) override;
};

// The user's answer to "may the running programs be ended?", as the window
// that asked reads its box.
enum class RunningAnswer {
  End,       // yes
  Keep,      // no, or the question closed without an answer
  NoAnswer,  // no question could be shown: the work goes on
};

// Asks the user the yes/no question.
typedef std::function<RunningAnswer(const std::wstring& title, const std::wstring& text)> AskUserFn;

struct RunningCheckTexts {
  std::wstring mainExe;    // file name of the application
  std::wstring renderExe;  // its render process, in the version folder
  // Handed to the asker as they are: the texts, or the ids it looks them up by.
  std::wstring title;
  std::wstring question;
};

class CRunningProgramCheck {
 public:
  // `root` is the install root, with a trailing backslash.
  CRunningProgramCheck(std::wstring root, RunningCheckTexts texts, IRunningPrograms& programs, AskUserFn ask);
  // True when the work may start: nothing runs, the user let the programs be
  // ended, or no answer could be had (box not shown). "No" and a box closed
  // without an answer keep the user where they are.
  bool MayStart();

 private:
  bool AnyRunning(const std::wstring& main, const std::wstring& render);
  void TerminateBoth(const std::wstring& main, const std::wstring& render);

  std::wstring root_;
  RunningCheckTexts texts_;
  IRunningPrograms& programs_;
  AskUserFn ask_;
};
