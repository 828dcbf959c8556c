// Lays out the commands of one script and fills the jump targets of its
// blocks: IF (record 1 = else target, record 2 = end target), ELSE_IF
// (record 1 = next-branch target), LOOP (record 1 = end target).
//
// ELSE_IF in the source becomes two commands, ELSE then ELSE_IF: the ELSE
// leaves the block when the branch before it has run, and the previous
// condition's false target is the ELSE_IF itself. A source ELSE makes the
// previous condition's false target the command after the ELSE.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "build/diagnostics.h"
#include "qbn_writer/qbn_writer.h"

namespace mireta::build {

class BlockResolver {
 public:
  explicit BlockResolver(std::vector<qbn_writer::CommandEntry>& commands) : commands_(commands) {}

  // Appends the command (two for ELSE_IF); an error message when the block
  // structure does not allow it.
  std::optional<std::string> add(qbn_writer::CommandEntry command);

  // Open IF and LOOP blocks at the next command (label depths).
  std::uint8_t conditional_depth() const;
  std::uint8_t loop_depth() const;

  // Errors for blocks still open at the end of the file.
  void finish(const std::string& file, BuildErrors& errors) const;

 private:
  struct Block {
    bool loop = false;
    std::uint32_t opener = 0;
    std::optional<std::uint32_t> pending_branch;  // IF or ELSE_IF awaiting its false target
    bool saw_else = false;
    std::uint32_t line = 0;
  };

  std::uint32_t next_index() const { return static_cast<std::uint32_t>(commands_.size()); }
  void set_target(std::uint32_t command, std::size_t record, std::uint32_t target);
  void append(qbn_writer::CommandEntry command);
  std::optional<std::string> open(qbn_writer::CommandEntry command, bool loop,
                                  std::size_t target_records);
  std::optional<std::string> branch(qbn_writer::CommandEntry command);
  std::optional<std::string> close(qbn_writer::CommandEntry command, bool loop);

  std::vector<qbn_writer::CommandEntry>& commands_;
  std::vector<Block> blocks_;
};

}  // namespace mireta::build
