/*
 * Serialises each compiled data file into a byte vector: the command table, program header, script
 * list, label table, declarations, configuration and messages. Each writer appends fields in file
 * order through the put_* helpers and put_le. Every count or length field takes its override when
 * one is set, and otherwise the size of the data actually written, so a test can make a header
 * disagree with its body. Only the label writer reorders its input.
 */
#include "qbn_writer/qbn_writer.h"

#include <algorithm>
#include <cstring>

#include "base/byte_reader.h"
#include "base/qbn_format.h"
#include "qbn_writer/expression_assembler.h"

namespace mireta::qbn_writer {
namespace {

void put_text(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}
void put_cstring(Bytes& out, std::string_view text) {
  put_text(out, text);
  out.push_back(0);
}
// Writes exactly `width` bytes: the identifier's bytes, cut off past `width` or padded with zeros,
// so "QSC0481" in 8 bytes gets one trailing zero.
void put_ident(Bytes& out, std::string_view ident, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    out.push_back(i < ident.size() ? static_cast<std::uint8_t>(ident[i]) : 0);
}
// Stores the double's raw bit pattern, copied through memcpy into a 64-bit integer, as an 8-byte
// field.
void put_f64(Bytes& out, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  put_le(out, bits, 8);
}

void put_definition(Bytes& out, const CommandSpec& def) {
  put_cstring(out, def.name);
  // The argument count takes a single byte, followed by each argument's name, type byte and check
  // code byte.
  out.push_back(static_cast<std::uint8_t>(def.arguments.size()));
  for (const ArgumentSpec& arg : def.arguments) {
    put_cstring(out, arg.name);
    out.push_back(arg.type);
    out.push_back(arg.check_code);
  }
}

}  // namespace

std::array<std::uint8_t, 256> CommandFile::default_key_map() {
  std::array<std::uint8_t, 256> map{};
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint8_t>(i);
  return map;
}

Bytes write_command_file(const CommandFile& file) {
  Bytes out;
  put_ident(out, "QSC0481", 8);
  put_le(out, file.count.value_or(static_cast<std::uint32_t>(file.definitions.size())), 4);
  put_le(out, 0, 4);
  for (const CommandSpec& def : file.definitions) put_definition(out, def);
  // Exactly qbn::kErrnoTextCount texts are written: given texts beyond that are dropped, and
  // missing ones become "error <index>", e.g. "error 5" for index 5.
  for (std::size_t i = 0; i < qbn::kErrnoTextCount; ++i) {
    if (i < file.errno_texts.size()) {
      put_cstring(out, file.errno_texts[i]);
    } else {
      put_cstring(out, "error " + std::to_string(i));
    }
  }
  out.insert(out.end(), file.key_map.begin(), file.key_map.end());
  return out;
}

Bytes write_program_header(const ProgramHeaderFile& file) {
  Bytes out;
  put_le(out, file.ident, 4);
  put_le(out, file.version, 4);
  put_le(out, file.highest_variable, 4);
  put_le(out, file.count_value, 4);
  return out;
}

Bytes write_script_list(const ScriptListFile& file) {
  Bytes out;
  put_ident(out, "QSTL481", 8);
  put_le(out, file.count.value_or(static_cast<std::uint32_t>(file.entries.size())), 4);
  for (const ScriptListEntry& e : file.entries) {
    put_le(out, e.number, 4);
    put_le(out, e.name_length.value_or(static_cast<std::uint32_t>(e.name.size())), 4);
    put_text(out, e.name);
    out.insert(out.end(), 16, 0);
    put_le(out, e.value, 4);
  }
  return out;
}

std::vector<LabelEntry> sorted_labels(const std::vector<LabelEntry>& labels) {
  std::vector<LabelEntry> sorted = labels;
  // Orders by the top byte of the stored or computed hash; stable_sort keeps labels with the same
  // top byte in their input order.
  auto top = [](const LabelEntry& l) {
    return l.stored_hash.value_or(qbn::murmur_hash2(l.name)) >> 24;
  };
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const LabelEntry& a, const LabelEntry& b) { return top(a) < top(b); });
  return sorted;
}

Bytes write_label_file(const LabelFile& file) {
  const std::vector<LabelEntry> labels = sorted_labels(file.labels);
  // starts[t] counts the labels whose hash top byte is below t, which is the index of bucket t's
  // first label; with top bytes 3, 3 and 7, starts[0..3] are 0, starts[4..7] are 2 and the rest
  // are 3.
  std::array<std::uint32_t, 256> starts{};
  for (std::size_t t = 0; t < starts.size(); ++t) {
    starts[t] = static_cast<std::uint32_t>(
        std::count_if(labels.begin(), labels.end(), [&](const LabelEntry& l) {
          return (l.stored_hash.value_or(qbn::murmur_hash2(l.name)) >> 24) < t;
        }));
  }
  // A given bucket_starts replaces the whole computed table, even when it contradicts the label
  // order.
  if (file.bucket_starts) starts = *file.bucket_starts;
  Bytes out;
  put_ident(out, "QSL0481", 8);
  put_le(out, file.count.value_or(static_cast<std::uint32_t>(labels.size())), 4);
  for (std::uint32_t s : starts) put_le(out, s, 4);
  for (const LabelEntry& l : labels) {
    out.push_back(static_cast<std::uint8_t>(l.name.size()));
    put_text(out, l.name);
    put_le(out, l.stored_hash.value_or(qbn::murmur_hash2(l.name)), 4);
    put_le(out, l.command_index, 4);
    put_le(out, l.script_number, 2);
    out.push_back(l.conditional_depth);
    out.push_back(l.loop_depth);
  }
  return out;
}

Bytes write_declaration_file(const DeclarationFile& file) {
  Bytes out;
  put_ident(out, "QSV0481", 8);
  // This count field is 2 bytes wide, unlike the 4-byte counts of the other files.
  put_le(out, file.count.value_or(static_cast<std::uint16_t>(file.records.size())), 2);
  for (const DeclarationEntry& d : file.records) {
    out.push_back(d.scope);
    out.push_back(d.kind);
    put_le(out, d.script_number, 2);
    put_le(out, d.variable, 2);
    out.push_back(d.value_type);
    // An overridden dimension_count changes only this byte; every entry of dimensions is still
    // written.
    out.push_back(d.dimension_count.value_or(static_cast<std::uint8_t>(d.dimensions.size())));
    for (std::uint32_t size : d.dimensions) put_le(out, size, 4);
    // The initial value depends on value_type: 8 bytes for 1 and 2, a 2-byte length plus the
    // expression bytes for 3, and nothing for any other type.
    if (d.value_type == 1) put_le(out, static_cast<std::uint64_t>(d.integer), 8);
    if (d.value_type == 2) put_f64(out, d.real);
    if (d.value_type == 3) {
      put_le(out, d.text_expression.size(), 2);
      out.insert(out.end(), d.text_expression.begin(), d.text_expression.end());
    }
  }
  return out;
}

Bytes write_config_file(const ConfigFile& file) {
  Bytes out;
  // The 9-character identifier is padded with zeros to 16 bytes.
  put_ident(out, "QSCFG0481", 16);
  for (std::uint32_t v : {file.width, file.height, file.show_on_first_frame}) put_le(out, v, 4);
  out.insert(out.end(), file.image_order.begin(), file.image_order.end());
  out.insert(out.end(), file.sound_order.begin(), file.sound_order.end());
  for (std::uint32_t v : {file.frame_thread, file.debug_mode, file.sound_mode, file.window_frame,
                          file.window_creation, file.stored_switches[0], file.stored_switches[1],
                          file.stored_switches[2], 0u})
    put_le(out, v, 4);
  // The title has a 2-byte length and no terminator.
  put_le(out, file.title_length.value_or(static_cast<std::uint16_t>(file.title.size())), 2);
  put_text(out, file.title);
  return out;
}

Bytes write_message_file(const MessageFile& file) {
  Bytes out;
  put_ident(out, "QSE0481", 8);
  put_le(out, file.count.value_or(static_cast<std::uint32_t>(file.entries.size())), 4);
  put_le(out, 0, 4);
  for (const auto& [number, text] : file.entries) {
    put_le(out, number, 4);
    put_cstring(out, text);
  }
  return out;
}

}  // namespace mireta::qbn_writer
