// The run's log for bug reports (--log FILE): what start-up found (version,
// folders, packs, fonts, drivers, screen modes) and every numbered message,
// each line after its time (UTC). The file is appended to and each line is
// written at once, so a log grows while the game runs, survives a crash and
// keeps the runs before.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/message_sink.h"

namespace mireta {

class RunLog {
 public:
  RunLog();
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Starts logging to `path` (appending); false with the reason in `error`
  // when the file cannot be opened.
  bool open(const std::string& path, std::string& error);
  bool active() const { return file_ != nullptr; }

  // One line (UTF-8) after the current time; nothing without a log. Any thread.
  void line(std::string_view text);

  // Where numbered messages and boxes go: through the log to `inner` while a
  // log is open, else straight to `inner`. Valid while this log lives.
  platform::MessageSink& sink(platform::MessageSink& inner);

 private:
  class LoggedSink;

  std::mutex mutex_;
  std::unique_ptr<platform::AppendFile> file_;
  std::unique_ptr<LoggedSink> sink_;
};

// "2026-12-14T09:31:35.123Z" for a time in milliseconds since 1970.
std::string log_time_text(long long unix_ms);

}  // namespace mireta
