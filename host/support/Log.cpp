// Logging, the error stream and notifications of the stand-in framework.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "oxle-host/Host.h"

namespace oxle::host {
namespace {

// The lock is taken by emit, clearLogs and OutStream; the setters and notification functions do
// not take it.
struct LogState {
  std::mutex lock;
  std::vector<LogRecord> records;
  LogLevel printed = LogLevel::Debug;  // the least severe level printed
  bool capture = true;
  std::function<void(const std::string&)> fatalHandler;
  std::string errs;
  std::map<int64_t, NotificationInfo> notifications;
  int64_t nextNotification = 1;
  std::vector<NotifyRecord> notified;
};

LogState& state() {
  static LogState s;
  return s;
}

// The first vsnprintf, on a copy because a va_list is used up, measures the length; the second
// writes n bytes plus the terminator that std::string already reserves. An empty string comes back
// for empty output or a format error.
std::string format(const char* fmt, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n), '\0');
  std::vsnprintf(s.data(), s.size() + 1, fmt, ap);
  return s;
}

// Prints when level is no less severe than printed, adding a newline unless the text ends in one,
// and names the source by objectName, falling back to its address. Capture is independent of
// printing.
void emit(LogLevel level, const void* src, std::string text) {
  LogState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (level <= s.printed) {
    const char* nl = !text.empty() && text.back() == '\n' ? "" : "\n";
    if (!src)
      std::fprintf(stderr, "%s: %s%s", logLevelName(level), text.c_str(), nl);
    else if (const char* name = objectName(src))
      std::fprintf(stderr, "%s: %s: %s%s", logLevelName(level), name, text.c_str(), nl);
    else
      std::fprintf(stderr, "%s: %p: %s%s", logLevelName(level), src, text.c_str(), nl);
  }
  if (s.capture) s.records.push_back({level, src, std::move(text)});
}

}  // namespace

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Fatal: return "fatal";
    case LogLevel::Error: return "error";
    case LogLevel::TargetError: return "target-error";
    case LogLevel::Warning: return "warning";
    case LogLevel::Info: return "info";
    case LogLevel::Debug: return "debug";
  }
  return "?";
}

std::vector<LogRecord>& logRecords() { return state().records; }

void clearLogs() {
  std::lock_guard<std::mutex> guard(state().lock);
  state().records.clear();
}

size_t countLogs(LogLevel level) {
  size_t n = 0;
  // Counts only the exact level, not that level and the more severe ones, and reads the records
  // without the lock.
  for (auto& r : logRecords()) n += r.level == level;
  return n;
}

void setLogQuiet(bool quiet) { state().printed = quiet ? LogLevel::Fatal : LogLevel::Debug; }
void setLogPrinted(LogLevel least) { state().printed = least; }
void setLogCapture(bool capture) { state().capture = capture; }
void setFatalHandler(std::function<void(const std::string&)> handler) { state().fatalHandler = std::move(handler); }
std::string& errsText() { return state().errs; }

std::vector<NotificationInfo> notifications() {
  std::vector<NotificationInfo> list;
  for (auto& [id, n] : state().notifications) list.push_back(n);
  return list;
}

void dropNotifications(const void* obj) {
  std::erase_if(state().notifications, [obj](const auto& entry) { return entry.second.object == obj; });
}
std::vector<NotifyRecord>& notifyRecords() { return state().notified; }

}  // namespace oxle::host

using namespace oxle::host;

// Expands only inside a variadic function whose parameters are named src and fmt.
#define OXLE_LOG(level)              \
  va_list ap;                        \
  va_start(ap, fmt);                 \
  std::string text = format(fmt, ap); \
  va_end(ap);                        \
  emit(level, src, std::move(text))

extern "C" {

void oxle_logFatal(const void* src, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = format(fmt, ap);
  va_end(ap);
  emit(LogLevel::Fatal, src, text);
  auto handler = state().fatalHandler;
  if (handler) {
    handler(text);
    // With no handler, all streams are flushed and the process leaves with status 70 through
    // _Exit, so no atexit handlers or destructors run.
    std::abort();  // a fatal handler must not return
  }
  std::fflush(nullptr);
  std::_Exit(70);
}

void oxle_logError(const void* src, const char* fmt, ...) { OXLE_LOG(LogLevel::Error); }
void oxle_logTargetError(const void* src, const char* fmt, ...) { OXLE_LOG(LogLevel::TargetError); }
void oxle_logWarning(const void* src, const char* fmt, ...) { OXLE_LOG(LogLevel::Warning); }
void oxle_logInfo(const void* src, const char* fmt, ...) { OXLE_LOG(LogLevel::Info); }
void oxle_logDebugFunc(const void* src, const char* fmt, ...) { OXLE_LOG(LogLevel::Debug); }

int64_t oxle_publishNotification(const char* name, void* obj) {
  LogState& s = state();
  const int64_t id = s.nextNotification++;
  s.notifications[id] = {id, name ? name : "", obj};
  return id;
}

void oxle_notify(int64_t id, const void* info) {
  // An unknown id is logged but still recorded.
  if (!state().notifications.count(id))
    oxle_logError(nullptr, "notify: unknown notification %lld", static_cast<long long>(id));
  state().notified.push_back({id, info});
}

}  // extern "C"

namespace oxle {

OutStream& OutStream::operator<<(std::string_view text) {
  std::string cut;
  // A text longer than ErrsQuotedMost keeps its first ErrsQuotedMost bytes, followed by "...(N
  // bytes)" giving the full length.
  if (text.size() > host::ErrsQuotedMost) {
    cut.assign(text.substr(0, host::ErrsQuotedMost));
    cut += "...(" + std::to_string(text.size()) + " bytes)";
    text = cut;
  }
  LogState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.errs.append(text);
  if (s.errs.size() > host::ErrsTextKept) {
    // Trims from the front to the first newline inside the last ErrsTextKept/2 bytes, so that
    // whole lines remain. With ErrsTextKept at 100 and 130 bytes held, the search starts at 80; a
    // newline at 90 drops 91 bytes and keeps 39. With no newline there, exactly the last 50 are
    // kept.
    const size_t line = s.errs.find('\n', s.errs.size() - host::ErrsTextKept / 2);
    s.errs.erase(0, line == std::string::npos ? s.errs.size() - host::ErrsTextKept / 2 : line + 1);
  }
  // Printed whenever Error is printed: channel 1 goes to stdout, any other channel to stderr.
  if (LogLevel::Error <= s.printed) std::fwrite(text.data(), 1, text.size(), Channel == 1 ? stdout : stderr);
  return *this;
}

OutStream& OutStream::operator<<(long long v) { return *this << std::string_view(std::to_string(v)); }
OutStream& OutStream::operator<<(unsigned long long v) { return *this << std::string_view(std::to_string(v)); }

OutStream errs() { return OutStream(2); }

}  // namespace oxle
