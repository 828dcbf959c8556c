// mireta-fuzz-seeds FOLDER: writes a few small valid inputs for each fuzz
// target into FOLDER/<target>/, so that fuzzing starts from real structure.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/command_slots.h"
#include "fixture_writers.h"
#include "frame_sequence_writer.h"
#include "pack/pack_writer.h"
#include "qbn_writer/expression_assembler.h"
#include "qbn_writer/minimal_game.h"
#include "qcg_writer.h"

namespace {

using namespace mireta;
namespace fs = std::filesystem;
namespace fx = image::fixtures;
using Bytes = std::vector<std::uint8_t>;

// Collects every seed under one root folder. A failed write is reported on stderr and only clears
// ok, so the remaining seeds are still attempted and main reports the failure through its exit
// code at the end.
class Seeds {
 public:
  explicit Seeds(fs::path root) : root_(std::move(root)) {}
  // Creates root/target on demand before each write, so callers never prepare folders themselves.
  void put(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::create_directories(root_ / target);
    if (!pack_tool::write_whole_file(root_ / target / name, bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
      ok = false;
    }
  }
  // Starts true and is never set back, so one failed put makes the whole run fail.
  bool ok = true;

 private:
  fs::path root_;
};

// Byte i is i*step+7 truncated to 8 bits, so values wrap past 255; ramp(3, 5) gives 7, 12, 17.
Bytes ramp(std::size_t n, int step) {
  Bytes v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * step + 7);
  return v;
}

void pictures(Seeds& s) {
  // Sample counts follow width x height x bytes per pixel: 3x2x3 = 18 at 24 bits and 2x2x4 = 16 at
  // 32 bits. The palette seeds hold one index per pixel: 16 for 4x4 and 18 for 9x2.
  s.put("image_bmp_fuzz", "rgb24.bmp", fx::write_bmp({3, 2, 24, {}, ramp(18, 5)}));
  s.put("image_bmp_fuzz", "argb32.bmp", fx::write_bmp({2, 2, 32, {}, ramp(16, 9)}));
  s.put("image_bmp_fuzz", "pal8.bmp", fx::write_bmp({4, 4, 8, {0x102030, 0xFFEEDD}, Bytes(16, 1)}));
  s.put("image_bmp_fuzz", "pal1.bmp", fx::write_bmp({9, 2, 1, {0, 0xFFFFFF}, ramp(18, 1)}));

  // The braced fields are width, height and colour type. The RGBA seed needs 4x3x4 = 48 samples,
  // the 16-bit grey one 3x3 pixels of two bytes each (18), and the interlaced RGB one 9x9x3 = 243.
  fx::PngSpec rgba{4, 3, 6};
  rgba.samples = ramp(48, 3);
  s.put("image_png_fuzz", "rgba.png", fx::write_png(rgba));
  fx::PngSpec palette{5, 2, 3};
  palette.samples = {0, 1, 2, 1, 0, 2, 2, 1, 0, 1};
  // The last two entries have alpha below 0xFF, so write_png also emits a tRNS chunk for this
  // seed.
  palette.palette = {0xFF102030, 0x80405060, 0x00FFFFFF};
  s.put("image_png_fuzz", "palette_trns.png", fx::write_png(palette));
  fx::PngSpec grey16{3, 3, 0, 16};
  grey16.samples = ramp(18, 11);
  grey16.gamma = 0.45455;
  s.put("image_png_fuzz", "grey16_gamma.png", fx::write_png(grey16));
  fx::PngSpec interlaced{9, 9, 2};
  interlaced.samples = ramp(243, 1);
  // At 9x9 every one of the seven Adam7 passes holds pixels.
  interlaced.interlaced = true;
  s.put("image_png_fuzz", "rgb_interlaced.png", fx::write_png(interlaced));
  // Kept from fuzzing: a chunk behind IHDR whose recorded length is 1 GiB
  // (libpng sized its buffer by it before reading).
  Bytes huge_chunk = fx::write_png(rgba);
  const Bytes chunk_header = {0x40, 0, 0, 3, 's', 'P', 'L', 'T'};
  // Offset 33 is the 8-byte signature plus the 25-byte IHDR chunk (length, type, 13 data bytes,
  // CRC). The inserted chunk header therefore lands right after IHDR, and the original chunks
  // follow it.
  huge_chunk.insert(huge_chunk.begin() + 33, chunk_header.begin(), chunk_header.end());
  s.put("image_png_fuzz", "huge_splt_chunk.png", huge_chunk);

  // Sample counts are width x height x components: 8x8x1 = 64 and 16x9x3 = 432.
  s.put("image_jpeg_fuzz", "grey.jpg", fx::write_jpeg(8, 8, 1, ramp(64, 3), 80));
  s.put("image_jpeg_fuzz", "rgb.jpg", fx::write_jpeg(16, 9, 3, ramp(432, 1), 75));

  fx::GifSpec one;
  one.width = one.height = 4;
  one.global_palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  one.images.push_back({0, 0, 4, 4, false, {}, ramp(16, 1), -1});
  // ramp starts at 7, so masking with 3 keeps every index inside the four-entry palette.
  for (auto& i : one.images[0].indices) i &= 3;
  s.put("image_gif_fuzz", "single.gif", fx::write_gif(one));
  fx::GifSpec two = one;
  // A non-negative transparent index makes put_gif_image write a graphic control block before the
  // first image. The second image is an interlaced 2x2 at (1,1) with its own two-colour palette.
  two.images[0].transparent_index = 2;
  two.images.push_back({1, 1, 2, 2, true, {0x123456, 0x654321}, {0, 1, 1, 0}, -1});
  s.put("image_gif_fuzz", "two_frames.gif", fx::write_gif(two));

  // A 6x5 picture at 4 bytes per pixel is 120 bytes; the zlib variant splits them after 2 of the 5
  // rows.
  const Bytes pixels = ramp(4 * 6 * 5, 13);
  s.put("image_qcg_fuzz", "raw.qcg", image::qcg::write_qcg(6, 5, pixels, false));
  s.put("image_qcg_fuzz", "zlib.qcg", image::qcg::write_qcg(6, 5, pixels, true));
  // A 22-byte header literal with no layer or image data after it.
  s.put("image_psd_fuzz", "header.psd",
        Bytes{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 4});

  image::frameseq::SequenceSpec plain;
  // Each frame is 8x8 RGBA, 8x8x4 = 256 bytes.
  plain.frames = {{8, 8, ramp(256, 3)}, {8, 8, ramp(256, 5)}};
  s.put("image_frame_sequence_fuzz", "two_frames.fsq", image::frameseq::write_sequence(plain));
  image::frameseq::SequenceSpec alpha = plain;
  alpha.alpha = true;
  // The alpha seed keeps only the first frame, so it holds one colour JPEG and one grey alpha
  // JPEG.
  alpha.frames.pop_back();
  s.put("image_frame_sequence_fuzz", "alpha.fsq", image::frameseq::write_sequence(alpha));
}

void packs(Seeds& s) {
  const std::vector<pack_tool::PackFile> files = {{"cg\\a.png", Bytes(40, 'a'), 2, false},
                                                  {"se\\b.wav", ramp(300, 1), 5, true},
                                                  {"qsbin\\qst.qbn", Bytes(64, 0), 0, true}};
  const Bytes pack = pack_tool::write_pack(files);
  s.put("fuzz_pack_read", "three_entries.qpf", pack);
  // Same entries as the seed above, written with explicit options instead of the defaults used
  // there.
  s.put("fuzz_pack_read", "no_repair.qpf", pack_tool::write_pack(files, {481, 6, false}));
  // When append_pack yields nothing, the single-file and appended-block targets get no seed, while
  // the bare stub below is still written.
  if (auto single = pack_tool::append_pack(pack_tool::make_stub_executable(), pack)) {
    s.put("fuzz_single_file", "stub_with_pack.exe", *single);
    s.put("fuzz_appended_block", "stub_with_pack.exe", *single);
  }
  s.put("fuzz_pe_resources", "stub.exe", pack_tool::make_stub_executable());
}

// The script-run target's own encoding of a command: opcode, auxiliary
// word, argument count, then per argument keyword, evaluator kind,
// auxiliary byte, expression length and bytes, and the target byte.
void encode(Bytes& out, std::uint8_t opcode, std::vector<std::pair<std::uint8_t, Bytes>> args) {
  // The argument count is cast to one byte, so more than 255 arguments would wrap; a command with
  // no arguments appends just these 4 bytes.
  out.insert(out.end(), {opcode, 0, 0, static_cast<std::uint8_t>(args.size())});
  for (const auto& [keyword, expression] : args) {
    // Each argument costs 5 bytes plus its expression, and the expression length is also one byte;
    // the trailing zero pushed below is the target byte.
    out.insert(out.end(), {keyword, 3, 0, static_cast<std::uint8_t>(expression.size())});
    out.insert(out.end(), expression.begin(), expression.end());
    out.push_back(0);
  }
}

void scripts(Seeds& s) {
  qbn_writer::MinimalGameOptions options;
  options.commands = qbn_writer::standard_command_definitions();
  options.labels = {{"L1", 0, 0, 0, 0}};
  options.messages = {{500000, "message"}};
  // Each name is split at its first backslash into a file name, and the file name at its first dot
  // into a stem, so "dir\abc.qbn" goes to fuzz_vm_abc/abc.qbn. A name without a backslash is kept
  // whole, because npos + 1 wraps to 0.
  for (const auto& [name, bytes] : qbn_writer::minimal_game_files(options)) {
    const std::string file = name.substr(name.find('\\') + 1);
    const std::string stem = file.substr(0, file.find('.'));
    // Every stem starting with qst0 shares the fuzz_vm_script target.
    const std::string target = stem.rfind("qst0", 0) == 0 ? "fuzz_vm_script" : "fuzz_vm_" + stem;
    // The qsv file is left out here because a smaller declaration file is written for that target
    // below.
    if (stem != "qsv") s.put(target, file, bytes);
  }
  // The game's own declarations (every system variable, large arrays among
  // them) would make each input slow: a few of each kind instead.
  qbn_writer::DeclarationFile declarations;
  declarations.records = {
      {2, 0, 1, 1500, 1, {3}, std::nullopt, 9, 0, {}},
      {2, 0, 0, 1501, 3, {}, std::nullopt, 0, 0, qbn_writer::text_expression("\"zero\"")},
      {1, 0, 0, 1502, 2, {}, std::nullopt, 0, 0.25, {}}};
  s.put("fuzz_vm_qsv", "qsv.qbn", qbn_writer::write_declaration_file(declarations));

  using qbn_writer::ExpressionAssembler;
  // Operands come before their operator, so sum pushes 2 and 3 and then applies '+'.
  const Bytes one = ExpressionAssembler().long_number(1).bytes();
  const Bytes sum = ExpressionAssembler().long_number(2).long_number(3).op('+').bytes();
  const Bytes text = qbn_writer::text_expression("\"abc\"");
  Bytes let_loop;
  // let_loop is four commands in a row: let with two arguments, loop with one, then loop end and
  // quit with none.
  encode(let_loop, qbn::kSlotLet, {{0, one}, {1, sum}});
  encode(let_loop, qbn::kSlotLoop, {{0, one}});
  encode(let_loop, qbn::kSlotLoopEnd, {});
  encode(let_loop, qbn::kSlotQuit, {});
  s.put("fuzz_interp_script", "let_loop", let_loop);
  Bytes call_if;
  encode(call_if, qbn::kSlotIf, {{0, one}});
  encode(call_if, qbn::kSlotCall, {{0, text}});
  encode(call_if, qbn::kSlotJump, {{0, text}});
  encode(call_if, qbn::kSlotQuit, {});
  s.put("fuzz_interp_script", "call_if", call_if);

  // The expression target: a mode byte, then the expression.
  Bytes integer{0};
  // The integer seed is mode byte 0 followed by the bytes of sum; the real seed below uses mode 4
  // with 1.5 * 2.
  integer.insert(integer.end(), sum.begin(), sum.end());
  s.put("fuzz_interp_expression", "integer_sum", integer);
  Bytes real{4};
  const Bytes r = ExpressionAssembler().real_number(1.5).long_number(2).op('*').bytes();
  real.insert(real.end(), r.begin(), r.end());
  s.put("fuzz_interp_expression", "real_product", real);
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the output folder, is accepted.
  if (argc != 2) {
    std::fprintf(stderr, "usage: mireta-fuzz-seeds FOLDER\n");
    return 2;
  }
  Seeds seeds{fs::path(argv[1])};
  // The three groups run in order regardless of earlier failures; the result is 2 for wrong usage,
  // 1 if any write failed, else 0.
  pictures(seeds);
  packs(seeds);
  scripts(seeds);
  return seeds.ok ? 0 : 1;
}
