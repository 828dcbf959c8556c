// The one formatter every message goes through. It takes typed arguments and
// never hands a data text to printf: a conversion without a matching argument
// is written literally and %n is never honoured.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mireta {

// One typed argument. A text argument is a view: the text must outlive the
// argument list (build the list within the call that formats it).
class MessageArg {
 public:
  enum class Type { kNone, kInt32, kUInt32, kInt64, kText, kUInt64, kReal };

  MessageArg() = default;
  MessageArg(std::int32_t v) : type_(Type::kInt32), i_(v) {}
  MessageArg(std::uint32_t v) : type_(Type::kUInt32), i_(v) {}
  MessageArg(std::int64_t v) : type_(Type::kInt64), i_(v) {}
  MessageArg(long long v) : type_(Type::kInt64), i_(static_cast<std::int64_t>(v)) {}
  MessageArg(unsigned long v) : type_(Type::kUInt64), i_(static_cast<std::int64_t>(v)) {}
  MessageArg(unsigned long long v) : type_(Type::kUInt64), i_(static_cast<std::int64_t>(v)) {}
  MessageArg(double v) : type_(Type::kReal), r_(v) {}
  MessageArg(const char* s) : type_(Type::kText), s_(s ? s : "") {}
  MessageArg(std::string_view s) : type_(Type::kText), s_(s) {}
  MessageArg(const std::string& s) : type_(Type::kText), s_(s) {}

  Type type() const { return type_; }
  std::int64_t integer() const { return i_; }
  double real() const { return r_; }
  bool is_integer() const {
    return type_ == Type::kInt32 || type_ == Type::kUInt32 || type_ == Type::kInt64 ||
           type_ == Type::kUInt64;
  }
  bool is_unsigned() const { return type_ == Type::kUInt32 || type_ == Type::kUInt64; }
  std::string_view text() const { return s_; }

 private:
  Type type_ = Type::kNone;
  std::int64_t i_ = 0;  // kUInt64 keeps its bits here
  double r_ = 0.0;
  std::string_view s_;
};

// printf-style formatting of `format` with `args`, understanding %%, flags,
// width, precision, the length modifiers h l ll I64 and the conversions
// d i u x X c s f. The result is cut at `limit` bytes on a Shift-JIS
// character boundary.
//
// Integers print their true value whatever the length modifier says (a
// 32-bit argument given to %I64d, or a 64-bit one given to %d); %u, %x and %X
// show a negative argument in the two's complement of its own width. %f takes
// a real or an integer. A conversion that cannot be served (no argument left,
// an argument of an unfitting type, an unknown conversion, %n, a trailing %)
// is written out as it stands and uses no argument.
std::string format_message(std::string_view format, std::span<const MessageArg> args,
                           std::size_t limit);

}  // namespace mireta
