// The one formatter every message goes through. It takes typed arguments and
// never hands a data text to printf: a conversion without a matching argument
// is written literally and %n is never honoured.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mireta {

class MessageArg {
 public:
  enum class Type { kNone, kInt32, kUInt32, kInt64, kText };

  MessageArg() = default;
  MessageArg(std::int32_t v) : type_(Type::kInt32), i_(v) {}
  MessageArg(std::uint32_t v) : type_(Type::kUInt32), i_(v) {}
  MessageArg(std::int64_t v) : type_(Type::kInt64), i_(v) {}
  MessageArg(long long v) : type_(Type::kInt64), i_(static_cast<std::int64_t>(v)) {}
  MessageArg(const char* s) : type_(Type::kText), s_(s ? s : "") {}
  MessageArg(std::string_view s) : type_(Type::kText), s_(s) {}
  MessageArg(const std::string& s) : type_(Type::kText), s_(s) {}

  Type type() const { return type_; }
  std::int64_t integer() const { return i_; }
  std::string_view text() const { return s_; }

 private:
  Type type_ = Type::kNone;
  std::int64_t i_ = 0;
  std::string_view s_;
};

// printf-style formatting of `format` with `args`, understanding %%, flags,
// width, precision, the length modifiers h l ll I64 and the conversions
// d i u x X c s f. The result is cut at `limit` bytes on a Shift-JIS
// character boundary.
std::string format_message(std::string_view format, std::span<const MessageArg> args,
                           std::size_t limit);

}  // namespace mireta
