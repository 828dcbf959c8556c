/*
 * Writes a task's conditional, call and loop stacks, first message block entry, next command index
 * and script name as letters, and parses them back. Each number is a fixed count of hexadecimal
 * nibbles, from 'a' for 0 to 'p' for 15, most significant first, after a fixed eight-byte header.
 * The script name follows as raw bytes, preceded by its length. The parser reads in the writer's
 * order, checks each depth against kMaxDepth and every letter, and requires the name to end the
 * text exactly.
 */
#include "vm/task_state_text.h"

namespace mireta::vm {
namespace {

// Compared byte for byte by parse_task_state.
constexpr char kHeader[8] = {1, 2, 3, 4, 5, 6, 7, 8};

void put(std::string& out, std::uint64_t value, int nibbles) {
  // Example: 0x1F with 2 nibbles gives "bp".
  for (int i = nibbles - 1; i >= 0; --i)
    out.push_back(static_cast<char>('a' + ((value >> (4 * i)) & 0xF)));
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  std::optional<std::uint64_t> get(int nibbles) {
    // Checks the remaining length first, so pos_ never passes the end.
    if (text_.size() - pos_ < static_cast<std::size_t>(nibbles)) return std::nullopt;
    std::uint64_t value = 0;
    for (int i = 0; i < nibbles; ++i) {
      const char c = text_[pos_++];
      // Any letter outside a-p fails the read, and the caller abandons the whole parse.
      if (c < 'a' || c > 'p') return std::nullopt;
      value = (value << 4) | static_cast<std::uint64_t>(c - 'a');
    }
    return value;
  }
  bool skip_letters_a(int n) {
    for (int i = 0; i < n; ++i)
      if (pos_ >= text_.size() || text_[pos_++] != 'a') return false;
    return true;
  }
  std::optional<std::string_view> bytes(std::size_t n) {
    // The exact-size check rejects both a short text and bytes after the name.
    if (text_.size() - pos_ != n) return std::nullopt;  // the name ends the text
    auto out = text_.substr(pos_, n);
    pos_ += n;
    return out;
  }

 private:
  std::string_view text_;
  // Starts past the header, which parse_task_state checks before building a Reader.
  std::size_t pos_ = sizeof kHeader;
};

std::optional<int> depth(Reader& in) {
  auto d = in.get(2);
  // Two nibbles allow up to 255, but depths must stay below 64 to fit the fixed stack arrays.
  if (!d || *d >= static_cast<std::uint64_t>(kMaxDepth)) return std::nullopt;
  return static_cast<int>(*d);
}

std::int32_t as_i32(std::uint64_t v) {
  // Truncates to 32 bits, then reinterprets as signed, so 0xFFFFFFFF becomes -1. Negative indices
  // round-trip this way.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

bool read_stacks(Reader& in, TaskState& s) {
  auto d1 = depth(in);
  if (!d1) return false;
  for (int i = 0; i < *d1; ++i) {
    // Declarators initialize left to right, matching the writer's order.
    auto loop = in.get(2), if_index = in.get(8), end = in.get(8);
    if (!loop || !if_index || !end) return false;
    s.conditionals.push_back({static_cast<std::uint8_t>(*loop), as_i32(*if_index), as_i32(*end)});
  }
  auto d2 = depth(in);
  if (!d2) return false;
  for (int i = 0; i < *d2; ++i) {
    auto cond = in.get(2), loop = in.get(2), ret = in.get(8);
    // The four 'a' letters written between return index and script carry no value but must be
    // present.
    if (!cond || !loop || !ret || !in.skip_letters_a(4)) return false;
    auto script = in.get(4);
    if (!script) return false;
    s.frames.push_back({static_cast<std::uint8_t>(*cond), static_cast<std::uint8_t>(*loop),
                        as_i32(*ret), static_cast<std::uint16_t>(*script)});
  }
  auto d3 = depth(in);
  if (!d3) return false;
  for (int i = 0; i < *d3; ++i) {
    auto cond = in.get(2), body = in.get(8), end = in.get(8), counter = in.get(8),
         count = in.get(8);
    if (!cond || !body || !end || !counter || !count) return false;
    s.loops.push_back({static_cast<std::uint8_t>(*cond), as_i32(*body), as_i32(*end),
                       as_i32(*counter), as_i32(*count)});
  }
  return true;
}

}  // namespace

std::string write_task_state(const TaskRecord& task, std::string_view script_name) {
  std::string out(kHeader, sizeof kHeader);
  put(out, static_cast<std::uint64_t>(task.conditional_depth), 2);
  for (int i = 0; i < task.conditional_depth; ++i) {
    const ConditionalEntry& e = task.conditionals[static_cast<std::size_t>(i)];
    put(out, e.saved_loop_depth, 2);
    put(out, static_cast<std::uint32_t>(e.if_index), 8);
    put(out, static_cast<std::uint32_t>(e.end_target), 8);
  }
  put(out, static_cast<std::uint64_t>(task.call_depth), 2);
  for (int i = 0; i < task.call_depth; ++i) {
    const auto& f = task.frames[static_cast<std::size_t>(i)];
    // Unallocated frames are written as zeros.
    put(out, f ? f->saved_conditional_depth : 0, 2);
    put(out, f ? f->saved_loop_depth : 0, 2);
    put(out, f ? static_cast<std::uint32_t>(f->return_index) : 0, 8);
    out += "aaaa";
    put(out, f ? f->return_script : 0, 4);
  }
  put(out, static_cast<std::uint64_t>(task.loop_depth), 2);
  for (int i = 0; i < task.loop_depth; ++i) {
    const LoopEntry& e = task.loops[static_cast<std::size_t>(i)];
    put(out, e.saved_conditional_depth, 2);
    put(out, static_cast<std::uint32_t>(e.body_start), 8);
    put(out, static_cast<std::uint32_t>(e.end_target), 8);
    // Counter and count keep only their low 32 bits.
    put(out, static_cast<std::uint32_t>(e.counter), 8);
    put(out, static_cast<std::uint32_t>(e.count), 8);
  }
  // Only the first message block entry is stored.
  put(out, static_cast<std::uint32_t>(task.message_block[0]), 8);
  put(out, static_cast<std::uint32_t>(task.next_index), 8);
  // The length comes first, so the name may hold any byte.
  put(out, script_name.size(), 8);
  out += script_name;
  return out;
}

std::optional<TaskState> parse_task_state(std::string_view text) {
  if (text.size() < sizeof kHeader ||
      text.substr(0, sizeof kHeader) != std::string_view(kHeader, sizeof kHeader))
    return std::nullopt;
  Reader in(text);
  TaskState s;
  if (!read_stacks(in, s)) return std::nullopt;
  auto block = in.get(8), next = in.get(8), length = in.get(8);
  // Rejects long names before reading them.
  if (!block || !next || !length || *length > kMaxStateScriptName) return std::nullopt;
  auto name = in.bytes(*length);
  if (!name) return std::nullopt;
  s.message_block = as_i32(*block);
  s.next_index = as_i32(*next);
  s.script_name.assign(*name);
  return s;
}

}  // namespace mireta::vm
