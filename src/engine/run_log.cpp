/*
 * Appends time-stamped lines to a log file and, while a log is open, routes numbered messages
 * through LoggedSink so each is logged before it is shown. open swaps in the file under the mutex,
 * and line appends under the same mutex. sink keeps one wrapper and rebuilds it when asked to wrap
 * a different inner sink. log_time_text formats the UTC stamp.
 */
#include "engine/run_log.h"

#include <chrono>
#include <cstdio>

namespace mireta {

// Writes each message's one-line form to the log before the real sink shows it.
class RunLog::LoggedSink final : public platform::MessageSink {
 public:
  LoggedSink(RunLog& log, platform::MessageSink& inner) : log_(log), inner_(inner) {}
  platform::DialogAnswer show(const platform::DialogRequest& request) override {
    std::string text = "message " + platform::headless_line(request);
    // The caption is added only when the request has number 0.
    if (!request.caption.empty() && request.number == 0) text += " [" + request.caption + "]";
    log_.line(text);
    return inner_.show(request);
  }
  std::optional<std::string> ask_text(const platform::TextInputRequest& request) override {
    // Text questions pass straight through and are not logged.
    return inner_.ask_text(request);
  }
  platform::MessageSink& inner() const { return inner_; }

 private:
  RunLog& log_;
  platform::MessageSink& inner_;
};

RunLog::RunLog() = default;
RunLog::~RunLog() = default;

bool RunLog::open(const std::string& path, std::string& error) {
  int number = 0;
  // number receives the system error code when the file cannot be opened.
  std::unique_ptr<platform::AppendFile> file = platform::open_append(path, number);
  if (!file) {
    error = platform::error_text(number);
    return false;
  }
  std::lock_guard hold(mutex_);
  file_ = std::move(file);
  return true;
}

void RunLog::line(std::string_view text) {
  if (!file_) return;
  using namespace std::chrono;
  const long long now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  std::string out = log_time_text(now);
  out.push_back(' ');
  // Newlines become spaces, so each entry stays on one line of the file.
  for (char c : text) out.push_back(c == '\n' ? ' ' : c);
  out.push_back('\n');
  // Only the append is locked; the stamp and text are built outside the lock.
  std::lock_guard hold(mutex_);
  file_->append(out);
}

platform::MessageSink& RunLog::sink(platform::MessageSink& inner) {
  if (!file_) return inner;
  // A call with another inner sink replaces the earlier wrapper.
  if (!sink_ || &sink_->inner() != &inner) sink_ = std::make_unique<LoggedSink>(*this, inner);
  return *sink_;
}

std::string log_time_text(long long unix_ms) {
  using namespace std::chrono;
  const sys_time<milliseconds> at{milliseconds(unix_ms)};
  // The day part gives the date and the remainder gives the time of day: 1500 ms gives
  // "1970-01-01T00:00:01.500Z".
  const auto day = floor<days>(at);
  const year_month_day ymd{day};
  const hh_mm_ss time{at - day};
  // Room for the 24-character stamp and its terminator.
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text;
}

}  // namespace mireta
