/*
 * Builds JSON for every table record from 1000 upward whose value type is integer, real or text:
 * its number, type name, used dimension sizes and all elements flattened in storage order. Texts
 * are converted from CP932 to UTF-8 and escaped, and reals are printed with 17 significant digits.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/encoding.h"
#include "vm/variables.h"

namespace mireta::vm {
namespace {

void append_json_string(std::string& out, std::string_view utf8) {
  out.push_back('"');
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (b < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", b);
      out += buf;
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

void append_real(std::string& out, double value) {
  // JSON has no NaN or infinity, so these become null; %.17g keeps enough digits to read the
  // double back exactly.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", value);
  out += buf;
}

const char* type_name(std::uint8_t type) {
  switch (static_cast<ValueType>(type)) {
    case ValueType::kInteger:
      return "integer";
    case ValueType::kReal:
      return "real";
    case ValueType::kText:
      return "text";
    default:
      return nullptr;
  }
}

void append_values(std::string& out, const Variable& var) {
  const auto count = static_cast<std::size_t>(var.element_count);
  for (std::size_t e = 0; e < count; ++e) {
    if (e > 0) out.push_back(',');
    switch (static_cast<ValueType>(var.value_type)) {
      case ValueType::kInteger:
        // Indexes beyond the vector give 0, 0.0 or empty text, so element_count values are always
        // written.
        out += std::to_string(e < var.integers.size() ? var.integers[e] : 0);
        break;
      case ValueType::kReal:
        append_real(out, e < var.reals.size() ? var.reals[e] : 0.0);
        break;
      // Only text reaches here, because the caller skips records without a type name.
      default:
        append_json_string(
            out, platform::cp932_to_utf8(e < var.texts.size() ? var.texts[e] : std::string()));
        break;
    }
  }
}

void append_variable(std::string& out, std::size_t number, const Variable& var, const char* type) {
  out += "{\"number\":" + std::to_string(number) + ",\"type\":\"" + type + "\",\"dimensions\":[";
  for (std::uint8_t d = 0; d < var.dimension_count && d < var.dimensions.size(); ++d) {
    if (d > 0) out.push_back(',');
    out += std::to_string(var.dimensions[d]);
  }
  out += "],\"values\":[";
  append_values(out, var);
  out += "]}";
}

}  // namespace

std::string variables_to_json(const VariableTable& table) {
  std::string out = "{\"variables\":[";
  bool first = true;
  for (std::size_t n = kFirstScriptVariable; n < table.size(); ++n) {
    const char* type = type_name(table[n].value_type);
    if (type == nullptr) continue;
    if (!first) out.push_back(',');
    first = false;
    append_variable(out, n, table[n], type);
  }
  out += "]}";
  return out;
}

}  // namespace mireta::vm
