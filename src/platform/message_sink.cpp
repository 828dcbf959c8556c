// The headless message sink: one line per message on stderr.
#include <cstdio>

#include "platform/message_sink.h"

namespace mireta::platform {

std::string headless_line(const DialogRequest& request) {
  char number[16];
  // Pads the number to six digits, so 42 prints as "000042"; any 32-bit value fits the 16-byte
  // buffer.
  std::snprintf(number, sizeof number, "%06u", static_cast<unsigned>(request.number));
  std::string line = number;
  line.push_back(' ');
  const std::string& text = request.text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '\r' is dropped only when a '\n' follows, so "a\r\nb" becomes "a b"; a lone '\r' stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;  // "\r\n" is one break
    line.push_back(text[i] == '\n' ? ' ' : text[i]);
  }
  return line;
}

DialogAnswer StderrMessageSink::show(const DialogRequest& request) {
  std::string line = headless_line(request);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // Answers as if closed: OK for a system box, kExit for any other kind.
  return request.kind == DialogKind::kSystemBox ? DialogAnswer::kOk : DialogAnswer::kExit;
}

}  // namespace mireta::platform
