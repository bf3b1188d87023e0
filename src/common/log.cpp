#include "common/log.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <mutex>

#include "common/specialfolders.h"
#include "common/textconv.h"

INITIALIZE_EASYLOGGINGPP

// An uncaught exception ends the program at once. The runtime's own handler
// would print a demangled report to a console these window programs do not
// have, and link its demangler into both. Defined here, in an object every
// program links, so that the runtime's definition is never pulled in.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace UtilFunc {

namespace {

// "dd/MM/yyyy HH:mm:ss.mmm" in local time.
const char* const kDateTime = "%datetime{%d/%M/%Y %H:%m:%s.%g}";

std::string Format(const char* rest) { return std::string(kDateTime) + rest; }

}  // namespace

std::wstring LogFilePath() {
  std::wstring docs = GetSpecialFolder(SpecialFolder::CommonDocuments);
  if (docs.empty()) return std::wstring();
  return docs + L"\\TarrowData\\installlog.log";
}

std::string LogText(const std::wstring& text) { return WideToCodePage(text, CP_ACP); }

void InitLogging() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::wstring path = LogFilePath();
    if (!path.empty()) {
      std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
      SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    }

    el::Configurations conf;
    conf.setToDefault();
    conf.setGlobally(el::ConfigurationType::Enabled, "true");
    conf.setGlobally(el::ConfigurationType::ToFile, "true");
    conf.setGlobally(el::ConfigurationType::ToStandardOutput, "true");
    conf.setGlobally(el::ConfigurationType::SubsecondPrecision, "3");
    conf.setGlobally(el::ConfigurationType::PerformanceTracking, "false");
    conf.setGlobally(el::ConfigurationType::MaxLogFileSize, "0");
    if (!path.empty()) conf.setGlobally(el::ConfigurationType::Filename, LogText(path));
    conf.setGlobally(el::ConfigurationType::Format, Format(" %level  [%logger] %msg"));
    conf.set(el::Level::Debug, el::ConfigurationType::Format,
             Format(" %level [%logger] [%user@%host] [%func] [%loc] %msg"));
    conf.set(el::Level::Error, el::ConfigurationType::Format, Format(" %level [%logger] %msg"));
    conf.set(el::Level::Fatal, el::ConfigurationType::Format, Format(" %level [%logger] %msg"));
    conf.set(el::Level::Verbose, el::ConfigurationType::Format, Format(" %level-%vlevel [%logger] %msg"));
    conf.set(el::Level::Trace, el::ConfigurationType::Format, Format(" %level [%logger] [%func] [%loc] %msg"));

    for (const char* id : {"trivial", "business", "security", "performance"}) {
      el::Logger* logger = el::Loggers::getLogger(id, true);
      if (logger) el::Loggers::reconfigureLogger(logger, conf);
    }
    el::Loggers::setDefaultConfigurations(conf, false);
  });
}

}  // namespace UtilFunc
