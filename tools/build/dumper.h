// The disassembler: prints compiled data back in the builder's text form.
// A game dumped whole rebuilds to the same bytes (source -> compiled ->
// dump -> compiled). Variable names are not kept in compiled data, so the
// dump names variables by number ($1000).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "build/game_builder.h"
#include "qbn_writer/qbn_writer.h"

namespace mireta::build {

// The project file and every script source of a compiled game, from its
// files by engine name ("qsbin\qsc.qbn", ...). nullopt with `error` when a
// file is missing or damaged.
std::optional<GameSource> dump_game(const std::map<std::string, qbn_writer::Bytes>& files,
                                    std::uint32_t script_key, std::string& error);

// One compiled file, chosen by its file name (qsc.qbn, qst00003.qbn, ...).
std::optional<std::string> dump_file(std::string_view file_name,
                                     std::span<const std::uint8_t> bytes, std::uint32_t script_key,
                                     std::string& error);

}  // namespace mireta::build
