// mireta-qbn-sample OUT_DIR: writes a minimal loadable game (OUT_DIR/qsbin).
#include <cstdio>

#include "qbn_writer/minimal_game.h"

// Writes the default MinimalGameOptions game below the single OUT_DIR argument, returning 2 on a
// wrong argument count, 1 when writing fails and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mireta-qbn-sample OUT_DIR\n");
    return 2;
  }
  const mireta::qbn_writer::MinimalGameOptions options;
  if (!mireta::qbn_writer::write_minimal_game(argv[1], options)) {
    std::fprintf(stderr, "mireta-qbn-sample: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
