/*
 * Helpers the dumper's files share: a reader that turns qscfg.qbn into project-file settings,
 * quoting for CP932 text, SourceWriter for placing lines at chosen line numbers, and the printer
 * for one variable declaration record. SourceWriter keeps the count of the next line number, so it
 * must be fed in output order.
 */
#include "build/dump_support.h"

#include "base/byte_reader.h"
#include "build/expression_printer.h"
#include "platform/encoding.h"

namespace mireta::build {

namespace {

// Each byte gets a leading space, so "image_order =" followed by bytes 1 and 2 reads "image_order
// = 1 2".
std::string numbers(std::span<const std::uint8_t> bytes) {
  std::string s;
  for (std::uint8_t b : bytes) s += " " + std::to_string(b);
  return s;
}

}  // namespace

// Every field is read in file order before the single r.ok() check, so a truncated file yields
// nullopt rather than partial text. The settings are gathered while reading because they lie
// before the title in the file but are printed after the order lines. The title carries a 16-bit
// length prefix.
std::optional<std::string> config_text(std::span<const std::uint8_t> file) {
  ByteReader r(file);
  r.skip(16);
  std::string out;
  const std::uint32_t w = r.u32(), h = r.u32(), show = r.u32();
  std::span<const std::uint8_t> image = r.bytes(8), sound = r.bytes(4);
  const char* const names[] = {"frame_thread", "debug", "sound", "window_frame", "window_creation"};
  std::string settings;
  for (const char* n : names) settings += std::string(n) + " = " + std::to_string(r.u32()) + "\n";
  const std::uint32_t s1 = r.u32(), s2 = r.u32(), s3 = r.u32();
  r.skip(4);
  std::string_view title = r.text(r.u16());
  if (!r.ok()) return std::nullopt;
  out += "title = " + quote_text(title) + "\n";
  out += "screen = " + std::to_string(w) + " " + std::to_string(h) + "\n";
  out += "show_on_first_frame = " + std::to_string(show) + "\n";
  out += "image_order =" + numbers(image) + "\nsound_order =" + numbers(sound) + "\n";
  out += settings;
  out += "stored_switches = " + std::to_string(s1) + " " + std::to_string(s2) + " " +
         std::to_string(s3) + "\n";
  return out;
}

// Double quotes are used unless the text contains '"', in which case single quotes are used. Text
// holding both kinds cannot be quoted correctly here, which is why message_text checks for it
// first.
std::string quote_text(std::string_view cp932) {
  const char quote = cp932.find('"') == std::string_view::npos ? '"' : '\'';
  return quote + platform::cp932_to_utf8(cp932) + quote;
}

void SourceWriter::line(const std::string& text) {
  out_ += text;
  out_ += '\n';
  ++next_;
}

void SourceWriter::at(std::uint32_t target, const std::vector<std::string>& before,
                      const std::string& text) {
  constexpr std::uint32_t kLongestGap = 40;
  const std::uint64_t first_free = static_cast<std::uint64_t>(next_) + before.size();
  if (target >= first_free && target - first_free <= kLongestGap) {
    while (next_ + before.size() < target) line("");
    for (const std::string& b : before) line(b);
  } else {
    for (const std::string& b : before) line(b);
    line("LINE " + std::to_string(target));
    next_ = target;
  }
  line(text);
}

// Only scopes and value types 1 to 3 have spellings. Anything else, or a text expression that will
// not print, gives an empty string, which callers treat as unreadable. kind is written only when
// it is nonzero, matching the source default of 0.
std::string declaration_line(const vm::VariableDeclaration& d) {
  static const char* const kScopes[] = {"", "GLOBAL", "LOCAL", "SYSTEM"};
  static const char* const kTypes[] = {"", "INT", "REAL", "STR"};
  if (d.scope < 1 || d.scope > 3 || d.value_type < 1 || d.value_type > 3) return {};
  std::string s = std::string(kScopes[d.scope]) + " " + kTypes[d.value_type] + " $" +
                  std::to_string(d.variable);
  if (!d.dimensions.empty()) {
    s += "[";
    for (std::size_t i = 0; i < d.dimensions.size(); ++i)
      s += (i ? ", " : "") + std::to_string(d.dimensions[i]);
    s += "]";
  }
  if (d.value_type == 1) s += " = " + std::to_string(d.integer);
  if (d.value_type == 2) s += " = " + print_real(d.real);
  if (d.value_type == 3) {
    std::optional<std::string> text = print_expression(d.text_expression);
    if (!text) return {};
    s += " = " + *text;
  }
  if (d.kind != 0) s += " kind=" + std::to_string(d.kind);
  return s;
}

}  // namespace mireta::build
