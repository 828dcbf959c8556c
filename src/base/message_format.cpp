// The typed printf-style formatter behind every message and message box.
#include "base/message_format.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/sjis.h"

namespace mireta {
namespace {

// One parsed conversion: %[flags][width][.precision][length]conversion.
struct Conversion {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  // Never negative after parse: a negative '*' width becomes left alignment, and every width is
  // capped at field_cap_.
  int width = 0;
  int precision = -1;          // -1: none given
  char kind = 0;               // 0: not a conversion this formatter serves
  std::size_t end = 0;         // position after the conversion in the format
  std::size_t args_taken = 0;  // arguments used by '*' width and precision
};

// Any other letter, such as o, e or g, leaves kind 0 and the conversion is copied literally.
constexpr std::string_view kConversions = "diuxXcsf%";

// Walks the format once, appending to out_ and moving next_arg_ past each argument a served
// conversion uses. run moves out_ away, so each Walker yields its text once.
class Walker {
 public:
  Walker(std::string_view format, std::span<const MessageArg> args, std::size_t limit)
      : format_(format), args_(args), limit_(limit) {
    // Width and precision are capped at limit + 1 and never above 65536: limit 100 gives 101.
    field_cap_ = static_cast<int>(std::min<std::size_t>(limit, 65535) + 1);
  }

  std::string run() {
    std::size_t i = 0;
    while (i < format_.size() && out_.size() <= limit_) {
      if (format_[i] != '%') {
        std::size_t next = std::min(format_.find('%', i), format_.size());
        out_.append(format_.substr(i, next - i));
        i = next;
        continue;
      }
      Conversion c = parse(i + 1);
      // A refused conversion is copied as written, from '%' through c.end, e.g. "%q" stays "%q".
      if (!emit(c)) out_.append(format_.substr(i, c.end - i));
      i = c.end;
    }
    // Padding or a long argument can carry out_ past limit_ before the loop checks, so the text is
    // cut back here with sjis::truncate_length.
    out_.resize(sjis::truncate_length(out_, limit_));
    return std::move(out_);
  }

 private:
  const MessageArg* arg_at(std::size_t offset) const {
    std::size_t index = next_arg_ + offset;
    return index < args_.size() ? &args_[index] : nullptr;
  }

  int clamp_field(std::int64_t v) const {
    return static_cast<int>(std::min<std::int64_t>(v, field_cap_));
  }

  // Reads a '*' field from the next unused argument; false when there is no
  // integer argument for it.
  bool take_star(Conversion& c, std::int64_t& value) {
    // Unsigned values are cut to INT32_MAX and signed ones clamped to plus or minus field_cap_; a
    // -5 then becomes a left-aligned width of 5 in parse.
    const MessageArg* a = arg_at(c.args_taken);
    if (a == nullptr || !a->is_integer()) return false;
    value = a->is_unsigned() ? std::min<std::uint64_t>(static_cast<std::uint64_t>(a->integer()),
                                                       std::numeric_limits<std::int32_t>::max())
                             : std::clamp<std::int64_t>(a->integer(), -field_cap_, field_cap_);
    ++c.args_taken;
    return true;
  }

  // Digits of a width or precision; a '*' takes an argument.
  bool parse_field(Conversion& c, std::size_t& pos, std::int64_t& value) {
    if (pos < format_.size() && format_[pos] == '*') {
      ++pos;
      return take_star(c, value);
    }
    value = 0;
    while (pos < format_.size() && format_[pos] >= '0' && format_[pos] <= '9') {
      // Capped after every digit, so any digit string stays at or below field_cap_: with cap 101,
      // "250" goes 2, 25, 101.
      value = std::min<std::int64_t>(value * 10 + (format_[pos] - '0'), field_cap_);
      ++pos;
    }
    return true;
  }

  // Flags come in any order and may repeat; a '0' right after '%' is always a flag, so "%05d" is
  // zero-padded to width 5.
  void parse_flags(Conversion& c, std::size_t& pos) const {
    for (; pos < format_.size(); ++pos) {
      switch (format_[pos]) {
        case '-':
          c.left = true;
          break;
        case '+':
          c.plus = true;
          break;
        case ' ':
          c.space = true;
          break;
        case '#':
          c.alternate = true;
          break;
        case '0':
          c.zero = true;
          break;
        default:
          return;
      }
    }
  }

  // Skips a length modifier (h, l, ll, I64); false for an unknown one.
  bool parse_length(std::size_t& pos) const {
    std::string_view rest = format_.substr(pos);
    if (rest.starts_with("I64")) {
      pos += 3;
    } else if (rest.starts_with("ll")) {
      pos += 2;
    } else if (rest.starts_with("l") || rest.starts_with("h")) {
      pos += 1;
    } else if (rest.starts_with("I")) {
      ++pos;
      return false;
    }
    return true;
  }

  Conversion parse(std::size_t pos) {
    Conversion c;
    // ok turns false when a '*' finds no integer argument. Because the call comes before && ok,
    // the precision is still parsed after a failed width, and c.end still lands after the letter.
    bool ok = true;
    parse_flags(c, pos);
    std::int64_t width = 0;
    ok = parse_field(c, pos, width) && ok;
    if (width < 0) {
      c.left = true;
      width = -width;
    }
    c.width = clamp_field(width);
    if (pos < format_.size() && format_[pos] == '.') {
      ++pos;
      std::int64_t precision = 0;
      ok = parse_field(c, pos, precision) && ok;
      c.precision = precision < 0 ? -1 : clamp_field(precision);
    }
    if (!parse_length(pos)) {
      c.end = pos;
      return c;
    }
    // The format ended before a letter, e.g. a trailing "%5", so kind stays 0 and the rest is
    // copied literally.
    if (pos >= format_.size()) {
      c.end = pos;
      return c;
    }
    c.end = pos + 1;
    // c.end already covers the letter, so an unserved one such as "%y" is copied whole.
    if (ok && kConversions.find(format_[pos]) != std::string_view::npos) c.kind = format_[pos];
    return c;
  }

  // With width 6, prefix "-" and body "42": left gives "-42   ", zero padding "-00042", otherwise
  // "   -42".
  void pad_and_append(const Conversion& c, std::string_view prefix, std::string_view body,
                      bool zero_pad) {
    std::size_t length = prefix.size() + body.size();
    std::size_t width = static_cast<std::size_t>(c.width);
    std::size_t fill = width > length ? width - length : 0;
    if (c.left) {
      out_.append(prefix).append(body).append(fill, ' ');
    } else if (zero_pad) {
      out_.append(prefix).append(fill, '0').append(body);
    } else {
      out_.append(fill, ' ').append(prefix).append(body);
    }
  }

  void put_integer(const Conversion& c, const MessageArg& a) {
    bool is_signed = c.kind == 'd' || c.kind == 'i';
    bool negative = false;
    // Unsigned arithmetic: 0 - magnitude gives the size of any negative value, INT64_MIN included.
    std::uint64_t magnitude = static_cast<std::uint64_t>(a.integer());
    if (!a.is_unsigned() && is_signed && a.integer() < 0) {
      negative = true;
      magnitude = 0 - magnitude;
    } else if (a.type() == MessageArg::Type::kInt32) {
      // A 32-bit argument printed as unsigned or hex keeps only its 32 bits, so -1 with %x gives
      // ffffffff.
      magnitude = static_cast<std::uint32_t>(a.integer());
    }
    bool hex = c.kind == 'x' || c.kind == 'X';
    const char* digits = c.kind == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char buffer[24];
    char* p = buffer + sizeof buffer;
    // Digits are written backwards from the buffer's end; 24 bytes hold the 20 decimal digits of
    // UINT64_MAX. Zero writes none, so precision 0 prints nothing and the default of 1 prints "0".
    for (std::uint64_t v = magnitude; v != 0; v /= hex ? 16 : 10)
      *--p = digits[v % (hex ? 16 : 10)];
    std::string body;
    std::size_t count = static_cast<std::size_t>(buffer + sizeof buffer - p);
    std::size_t min_digits = c.precision < 0 ? 1 : static_cast<std::size_t>(c.precision);
    if (count < min_digits) body.append(min_digits - count, '0');
    body.append(p, count);
    std::string_view prefix;
    if (negative) {
      prefix = "-";
    } else if (is_signed && c.plus) {
      prefix = "+";
    } else if (is_signed && c.space) {
      prefix = " ";
    } else if (hex && c.alternate && magnitude != 0) {
      prefix = c.kind == 'X' ? "0X" : "0x";
    }
    pad_and_append(c, prefix, body, c.zero && c.precision < 0);
  }

  void put_real(const Conversion& c, double value) {
    std::string spec = "%";
    if (c.left) spec += '-';
    if (c.plus) spec += '+';
    if (c.space) spec += ' ';
    if (c.alternate) spec += '#';
    if (c.zero) spec += '0';
    spec += std::to_string(c.width);
    if (c.precision >= 0) spec += '.' + std::to_string(c.precision);
    spec += 'f';
    // The format is built here from validated numbers and flags only.
    char small[128];
    // A result of 128 bytes or more, such as a width of 200, is formatted again into exactly n + 1
    // bytes and the terminator dropped; n <= 0 appends nothing.
    int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n <= 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
      out_.append(small, static_cast<std::size_t>(n));
      return;
    }
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), spec.c_str(), value);
    text.resize(static_cast<std::size_t>(n));
    out_.append(text);
  }

  // Writes one served conversion; false when it has to stay literal.
  bool emit(const Conversion& c) {
    if (c.kind == 0) return false;
    // '%' takes no value but still consumes any '*' arguments, so "%*%" uses one.
    if (c.kind == '%') {
      out_.push_back('%');
      next_arg_ += c.args_taken;
      return true;
    }
    const MessageArg* a = arg_at(c.args_taken);
    if (a == nullptr) return false;
    switch (c.kind) {
      case 's':
        if (a->type() != MessageArg::Type::kText) return false;
        pad_and_append(c, {},
                       c.precision < 0
                           ? a->text()
                           : a->text().substr(0, sjis::truncate_length(a->text(), c.precision)),
                       false);
        break;
      case 'c': {
        if (!a->is_integer()) return false;
        // Only the low 8 bits are printed: 0x141 gives 'A'.
        char ch = static_cast<char>(static_cast<std::uint8_t>(a->integer()));
        pad_and_append(c, {}, std::string_view(&ch, 1), false);
        break;
      }
      case 'f':
        if (a->type() == MessageArg::Type::kReal) {
          put_real(c, a->real());
        } else if (a->is_unsigned()) {
          put_real(c, static_cast<double>(static_cast<std::uint64_t>(a->integer())));
        } else if (a->is_integer()) {
          put_real(c, static_cast<double>(a->integer()));
        } else {
          return false;
        }
        break;
      default:
        if (!a->is_integer()) return false;
        put_integer(c, *a);
        break;
    }
    // Arguments are consumed only on success, past the '*' ones and the value; a refused
    // conversion leaves them for the next.
    next_arg_ += c.args_taken + 1;
    return true;
  }

  std::string_view format_;
  std::span<const MessageArg> args_;
  std::size_t limit_;
  int field_cap_ = 0;
  std::size_t next_arg_ = 0;
  std::string out_;
};

}  // namespace

std::string format_message(std::string_view format, std::span<const MessageArg> args,
                           std::size_t limit) {
  return Walker(format, args, limit).run();
}

}  // namespace mireta
