// Damaged compiled files through the disassembler: one file of a small built
// game is replaced by the input (the first byte picks which); the dump
// either fails with a message or prints, never reads out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "build/dumper.h"
#include "build/game_builder.h"

namespace {

const mireta::build::BuiltGame& base_game() {
  static const mireta::build::BuiltGame game =
      *mireta::build::build_script(
           "GLOBAL STR s[2] = \"a\"\n*SYSTEM_START\n"
           "IF s[1] == \"b\"\nWAIT 1\nELSE\nQUIT\nEND_IF\n",
           "message 1 \"m\"", {0})
           .game;
  return game;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kFiles[] = {"qsc.qbn", "qst.qbn",   "qst_list.qbn", "qsl.qbn",
                                       "qsv.qbn", "qscfg.qbn", "qse.qbn",      "qst00000.qbn"};
  const char* file = kFiles[data[0] % 8];
  mireta::qbn_writer::Bytes bytes(data + 1, data + size);
  std::string error;
  (void)mireta::build::dump_file(file, bytes, 0, error);
  std::map<std::string, mireta::qbn_writer::Bytes> files = base_game().files;
  files[std::string("qsbin\\") + file] = std::move(bytes);
  (void)mireta::build::dump_game(files, 0, error);
  return 0;
}
