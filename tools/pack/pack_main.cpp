// mireta-pack: builds, lists, extracts and verifies pack archives, and
// appends a pack to an executable to make a single-file game.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pack/pack_verify.h"
#include "pack/pack_writer.h"

namespace {

namespace fs = std::filesystem;
using mireta::pack_tool::Bytes;

// Printed for any argument list that matches no command.
constexpr const char* kUsage =
    "Usage:\n"
    "  mireta-pack FOLDER -o OUT.qpf [--compress] [--no-repair] [--update-of BASE.qpf]\n"
    "      pack every file below FOLDER (name the output update1.qpf .. update9.qpf\n"
    "      for an update pack; --update-of keeps only files new or changed against BASE)\n"
    "  mireta-pack --list PACK\n"
    "  mireta-pack --extract PACK DIR\n"
    "  mireta-pack --verify PACK      check every checksum and every repair record\n"
    "  mireta-pack --append EXE PACK -o OUT\n"
    "      EXE (this runtime or a game's Windows executable) with PACK appended\n"
    "  mireta-pack --stub-exe OUT     a minimal Windows executable with a QS_RES resource\n";

// Exit status 2 marks wrong arguments; fail uses 1 for errors that happen while running.
int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int fail(const std::string& text) {
  std::fprintf(stderr, "mireta-pack: %s\n", text.c_str());
  return 1;
}

bool load(const std::string& path, Bytes& bytes) {
  return mireta::pack_tool::read_whole_file(path, bytes);
}

// Takes the first argument that does not start with '-' as FOLDER. A second such argument, an
// unknown flag, or -o or --update-of given without a value all end in the usage text.
int build(const std::vector<std::string>& args) {
  std::string folder, out, base;
  bool compress = false;
  mireta::pack_tool::PackOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size()) {
      out = args[++i];
    } else if (args[i] == "--update-of" && i + 1 < args.size()) {
      base = args[++i];
    } else if (args[i] == "--compress") {
      compress = true;
    } else if (args[i] == "--no-repair") {
      options.repair_records = false;
    } else if (folder.empty() && !args[i].starts_with("-")) {
      folder = args[i];
    } else {
      return usage();
    }
  }
  // Both FOLDER and -o are required, and FOLDER must be an existing directory.
  if (folder.empty() || out.empty() || !fs::is_directory(folder)) return usage();
  auto files = mireta::pack_tool::files_from_folder(folder, compress);
  if (!base.empty()) {
    Bytes old;
    if (!load(base, old)) return fail("cannot read " + base);
    // With a base pack, only files that are new or have changed bytes are kept. The printed count
    // below is the number actually written.
    files = mireta::pack_tool::changed_files(files, old);
  }
  if (!mireta::pack_tool::write_whole_file(out, mireta::pack_tool::write_pack(files, options))) {
    return fail("cannot write " + out);
  }
  std::printf("%zu files packed into %s\n", files.size(), out.c_str());
  return 0;
}

int append(const std::vector<std::string>& args) {
  // The argument list must be exactly --append EXE PACK -o OUT.
  if (args.size() != 5 || args[3] != "-o") return usage();
  Bytes exe, pack;
  if (!load(args[1], exe) || !load(args[2], pack)) return fail("cannot read the inputs");
  auto out = mireta::pack_tool::append_pack(exe, pack);
  // append_pack returns nothing when no built length can be read from EXE, or when that length is
  // 0 or larger than the file.
  if (!out) return fail(args[1] + " has no built length (not an ELF file, or no QS_RES)");
  if (!mireta::pack_tool::write_whole_file(args[4], *out)) return fail("cannot write " + args[4]);
  std::error_code ec;
  // Adds execute permission for everyone so the result can be run directly; a failure here is
  // ignored and the command still succeeds.
  fs::permissions(args[4], fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // args[0] is the first user argument, because the program name is skipped.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help") return usage();
  const std::string& command = args[0];
  Bytes pack;
  if (command == "--list" && args.size() == 2) {
    if (!load(args[1], pack)) return fail("cannot read " + args[1]);
    return mireta::pack_tool::list_pack(pack, stdout);
  }
  if (command == "--extract" && args.size() == 3) {
    if (!load(args[1], pack)) return fail("cannot read " + args[1]);
    return mireta::pack_tool::extract_pack(pack, args[2], stderr);
  }
  if (command == "--verify" && args.size() == 2) {
    if (!load(args[1], pack)) return fail("cannot read " + args[1]);
    return mireta::pack_tool::verify_pack(pack, stdout);
  }
  if (command == "--append") return append(args);
  if (command == "--stub-exe" && args.size() == 2) {
    if (!mireta::pack_tool::write_whole_file(args[1], mireta::pack_tool::make_stub_executable())) {
      return fail("cannot write " + args[1]);
    }
    return 0;
  }
  // Anything else is treated as a build. A command word given with the wrong argument count also
  // lands here; since it starts with '-', build answers with the usage text.
  return build(args);
}
