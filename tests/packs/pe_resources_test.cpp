// The QS_RES resource of a Windows executable and the built length taken
// from it; small executables written by the pack tool, then damaged.
#include <gtest/gtest.h>

#include "engine/game_executable.h"
#include "pack_fixture.h"
#include "platform/files.h"
#include "resource/pe_resources.h"

namespace mireta::testing {
namespace {

// Wraps the bytes in a memory file and returns read_qs_res_value's result, so a test can check a
// whole, cut or patched image against an expected value or nullopt.
std::optional<std::uint32_t> qs_res(const Bytes& bytes) {
  platform::MemoryFile file(bytes);
  return resource::read_qs_res_value(file);
}

// Given nullopt and 300, the stub stores its own final length as the value, whatever that comes
// to. Given 1234, it stores 1234 as given. executable_built_length reads the same value back.
TEST(PeResources, TheStubExecutableCarriesItsOwnSize) {
  Bytes exe = pack_tool::make_stub_executable(std::nullopt, 300);
  EXPECT_EQ(qs_res(exe), exe.size());
  EXPECT_EQ(qs_res(pack_tool::make_stub_executable(1234)), 1234u);
  platform::MemoryFile file(exe);
  EXPECT_EQ(executable_built_length(file), exe.size());
}

// The lookup ignores the case of the type name but needs the exact name and id 201. A longer name
// or id 202 finds nothing.
TEST(PeResources, OtherTypesAndIdsAreNotQsRes) {
  Bytes exe = pack_tool::make_stub_executable();
  platform::MemoryFile file(exe);
  EXPECT_FALSE(resource::read_pe_resource(file, "QS_RESX", 201));
  EXPECT_FALSE(resource::read_pe_resource(file, "QS_RES", 202));
  EXPECT_TRUE(resource::read_pe_resource(file, "qs_res", 201)) << "type names ignore case";
}

// Every prefix shorter than 0x26A bytes, the empty one included, must give nullopt. The cut length
// is streamed so that a failure names it.
TEST(PeResources, EveryTruncationFailsCleanly) {
  Bytes exe = pack_tool::make_stub_executable();
  for (std::size_t cut = 0; cut < 0x26A; ++cut) {
    Bytes shorter(exe.begin(), exe.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(qs_res(shorter)) << cut;
  }
}

// Each case overwrites one 32-bit field of the stub and expects no value. The case text travels
// with any failure.
TEST(PeResources, HostileFieldsFailCleanly) {
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  const Case cases[] = {
      {"PE header past the end", 0x3C, 0xFFFFFFF0u},
      {"no PE signature", 0x40, 0},
      {"optional header magic", 0x58, 0x999},
      {"too few data directories", 0x58 + 92, 2},
      {"resource directory outside every section", 0x58 + 112, 0x9000},
      {"resource size past the file", 0x58 + 116, 0x7FFFFFFF},
      {"section raw data past the file", 0x138 + 20, 0xFFFFFF00u},
      {"empty root directory", 0x200 + 12, 0},
      {"type subdirectory offset outside", 0x200 + 20, 0x8000FFFFu},
      {"type points at data, not a directory", 0x200 + 20, 0x48},
      {"name string outside", 0x200 + 16, 0x8000FFF0u},
      {"data entry outside", 0x230 + 20, 0x7FFF},
      {"data size past the file", 0x248 + 4, 0x10000},
      {"data too short for a value", 0x248 + 4, 2},
  };
  // A fresh stub is built for each case, so exactly one field is damaged at a time.
  for (const auto& c : cases) {
    Bytes exe = pack_tool::make_stub_executable();
    put_u32(exe, c.at, c.value);
    EXPECT_FALSE(qs_res(exe)) << c.what;
  }
}

// The appended result is the stub, 16 more bytes, then the pack. Its QS_RES value still equals the
// stub's own length, not the new size.
TEST(PeResources, AppendingToAGameExecutableKeepsItsBuiltLength) {
  Bytes exe = pack_tool::make_stub_executable(std::nullopt, 100);
  Bytes packed = pack_tool::write_pack({file("a.txt", bytes_of("x"))});
  auto whole = pack_tool::append_pack(exe, packed);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), exe.size() + 16 + packed.size());
  EXPECT_EQ(qs_res(*whole), exe.size());
  // A 100-byte pattern is neither kind of executable, so append_pack returns no result.
  EXPECT_FALSE(pack_tool::append_pack(pattern(100), packed)) << "neither ELF nor PE";
}

}  // namespace
}  // namespace mireta::testing
