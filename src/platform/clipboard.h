// The desktop's clipboard, text only. Texts are UTF-8 on this side.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mireta::platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Replaces the clipboard's content with `utf8`.
  virtual void set_text(std::string_view utf8) = 0;
  // The clipboard's text; nullopt when it holds none.
  virtual std::optional<std::string> text() = 0;
};

// A clipboard inside the process (headless runs and tests).
class MemoryClipboard final : public Clipboard {
 public:
  void set_text(std::string_view utf8) override { text_ = std::string(utf8); }
  std::optional<std::string> text() override { return text_; }

 private:
  std::optional<std::string> text_;
};

// SDL's clipboard; the video subsystem must be running. Under the dummy
// video driver SDL keeps the text in the process.
class SdlClipboard final : public Clipboard {
 public:
  void set_text(std::string_view utf8) override;
  std::optional<std::string> text() override;
};

}  // namespace mireta::platform
