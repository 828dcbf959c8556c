// Built-in message texts, kept as CP932 bytes (the UTF-8 text is beside each).
#include "base/message_texts.h"

#include <array>
#include <string>

#include "base/message_numbers.h"

namespace mireta::message_texts {
namespace {

// Pairs a message number with its CP932 text; the view refers to a string literal, so it stays
// valid for the whole program.
struct BuiltinText {
  std::uint32_t number;
  std::string_view text;
};

// The declared count must match the entries: a missing entry would be value-initialised to number
// 0 with an empty text, and an extra one fails to compile. A literal is split wherever the next
// character is a hex digit, because an escape takes every hex digit that follows it, so "\x81" "B"
// stays two bytes where "\x81B" would be a single escape. Adjacent literals are joined only after
// their escapes are read. Entries are scanned in order and the first match wins.
constexpr std::array<BuiltinText, 15> kBuiltinTexts = {{
    // [%s]はWindowsのプログラムのため\n起動できません。
    {msg::kWindowsProgram,
     "[%s]\x82\xCDWindows\x82\xCC\x83v\x83\x8D\x83O\x83\x89\x83\x80\x82\xCC\x82\xBD\x82\xDF\n\x8BN"
     "\x93\xAE\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
     "B"},
    // メモリ不足です。
    {msg::kOutOfMemory,
     "\x83\x81\x83\x82\x83\x8A\x95s\x91\xAB\x82\xC5\x82\xB7\x81"
     "B"},
    // [%s]ファイルを\n読み込めませんでした。
    {msg::kFileUnreadable,
     "[%s]\x83t\x83@\x83"
     "C\x83\x8B\x82\xF0\n\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5"
     "\x82\xB5\x82\xBD\x81"
     "B"},
    // メモリ不足のため[%s]ファイルを\n読み込めませんでした。
    {msg::kNoMemoryForFile,
     "\x83\x81\x83\x82\x83\x8A\x95s\x91\xAB\x82\xCC\x82\xBD\x82\xDF[%s]\x83t\x83@\x83"
     "C\x83\x8B\x82\xF0\n\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5"
     "\x82\xB5\x82\xBD\x81"
     "B"},
    // [%s]ファイルが\n存在しません。
    {msg::kFileNotFound,
     "[%s]\x83t\x83@\x83"
     "C\x83\x8B\x82\xAA\n\x91\xB6\x8D\xDD\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x81"
     "B"},
    // パックファイル中に破損ファイルが見つかりました。\n\nPacFile = %s\nFile = %s
    {msg::kDamagedPackEntry,
     "\x83p\x83"
     "b\x83N\x83t\x83@\x83"
     "C\x83\x8B\x92\x86\x82\xC9\x94j\x91\xB9\x83t\x83@\x83"
     "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB5\x82\xBD\x81"
     "B\n\nPacFile = %s\nFile = %s"},
    // フォルダの数が多すぎます。
    {msg::kTooManyFolders,
     "\x83t\x83H\x83\x8B\x83_\x82\xCC\x90\x94\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xDC"
     "\x82\xB7\x81"
     "B"},
    // フォルダの階層が深すぎます。
    {msg::kFoldersTooDeep,
     "\x83t\x83H\x83\x8B\x83_\x82\xCC\x8AK\x91w\x82\xAA\x90[\x82\xB7\x82\xAC\x82\xDC"
     "\x82\xB7\x81"
     "B"},
    // パックファイル仕様が現在の仕様と一致しません。\n\n[%s]
    {msg::kPackFormatMismatch,
     "\x83p\x83"
     "b\x83N\x83t\x83@\x83"
     "C\x83\x8B\x8E"
     "d\x97l\x82\xAA\x8C\xBB\x8D\xDD\x82\xCC\x8E"
     "d\x97l\x82\xC6\x88\xEA\x92v\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x81"
     "B\n\n[%s]"},
    // パックファイルを同時に扱えるのは %d 個までです。
    {msg::kTooManyPacks,
     "\x83p\x83"
     "b\x83N\x83t\x83@\x83"
     "C\x83\x8B\x82\xF0\x93\xAF\x8E\x9E\x82\xC9\x88\xB5\x82\xA6\x82\xE9\x82\xCC\x82\xCD %d "
     "\x8C\xC2\x82\xDC\x82\xC5\x82\xC5\x82\xB7\x81"
     "B"},
    // パックファイル内に含まれるファイルが、合計 %d 個を超えました。
    {msg::kTooManyPackEntries,
     "\x83p\x83"
     "b\x83N\x83t\x83@\x83"
     "C\x83\x8B\x93\xE0\x82\xC9\x8A\xDC\x82\xDC\x82\xEA\x82\xE9\x83t\x83@\x83"
     "C\x83\x8B\x82\xAA\x81"
     "A\x8D\x87\x8Cv %d \x8C\xC2\x82\xF0\x92\xB4\x82\xA6\x82\xDC\x82\xB5\x82\xBD\x81"
     "B"},
    // パックファイル内のファイル\n[%s]が\n重複しています。
    {msg::kDuplicatePackEntry,
     "\x83p\x83"
     "b\x83N\x83t\x83@\x83"
     "C\x83\x8B\x93\xE0\x82\xCC\x83t\x83@\x83"
     "C\x83\x8B\n[%s]\x82\xAA\n\x8F"
     "d\x95\xA1\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81"
     "B"},
    // メモリ不足により\n[%s]ファイルを展開出来ませんでした。
    {msg::kNoMemoryToInflate,
     "\x83\x81\x83\x82\x83\x8A\x95s\x91\xAB\x82\xC9\x82\xE6\x82\xE8\n[%s]\x83t\x83@\x83"
     "C\x83\x8B\x82\xF0\x93W\x8AJ\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82"
     "\xBD\x81"
     "B"},
    // [内部エラー]\n\nバッファ不足により\n[%s]ファイルを展開出来ませんでした。
    {msg::kInflateBufferTooSmall,
     "[\x93\xE0\x95\x94\x83G\x83\x89\x81[]\n\n\x83o\x83"
     "b\x83t\x83@\x95s\x91\xAB\x82\xC9\x82\xE6\x82\xE8\n[%s]\x83t\x83@\x83"
     "C\x83\x8B\x82\xF0\x93W\x8AJ\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82"
     "\xBD\x81"
     "B"},
    // [内部エラー]\n\nパックファイル[%s]が\nオープンできませんでした。
    {msg::kPackCannotOpen,
     "[\x93\xE0\x95\x94\x83G\x83\x89\x81[]\n\n\x83p\x83"
     "b\x83N\x83t\x83@\x83"
     "C\x83\x8B[%s]\x82\xAA\n\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1"
     "\x82\xC5\x82\xB5\x82\xBD\x81"
     "B"},
}};

// [内部エラー]\n\nエラー文字列の指定ミスです。\nシステム開発者までお問い合わせください。
constexpr std::string_view kInternalError =
    "[\x93\xE0\x95\x94\x83G\x83\x89\x81[]\n\n\x83G\x83\x89\x81[\x95\xB6\x8E\x9A\x97\xF1\x82\xCC"
    "\x8Ew\x92\xE8\x83~\x83X\x82\xC5\x82\xB7\x81"
    "B\n\x83V\x83X\x83"
    "e\x83\x80\x8AJ\x94\xAD\x8E\xD2\x82\xDC\x82\xC5\x82\xA8\x96\xE2\x82\xA2\x8D\x87\x82\xED\x82"
    "\xB9\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B";

// [対象ファイル]\n%s\n\n[場所]\n%d 行目\n\n[内容]\n\n
constexpr std::string_view kPositionHeader =
    "[\x91\xCE\x8F\xDB\x83t\x83@\x83"
    "C\x83\x8B]\n%s\n\n[\x8F\xEA\x8F\x8A]\n%d \x8Ds\x96\xDA\n\n[\x93\xE0\x97"
    "e]\n\n";

struct LibraryNotice {
  std::string_view name;
  std::string_view copyright;
  std::string_view licence;
};

// The third-party libraries linked into the program. A library joins this
// table when it is linked.
constexpr std::array<LibraryNotice, 4> kLibraryNotices = {{
    {"SDL2", "Copyright (C) 1997-2023 Sam Lantinga <slouken@libsdl.org>", "zlib License"},
    {"zlib", "Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler", "zlib License"},
    {"Snappy", "Copyright 2011, Google Inc. All rights reserved.", "BSD-3-Clause License"},
    {"libdeflate", "Copyright 2016 Eric Biggers", "MIT License"},
}};

std::string build_library_notices() {
  std::string text = "This program uses the following libraries.\n";
  for (const LibraryNotice& notice : kLibraryNotices) {
    text.append("\n[").append(notice.name).append("]\n");
    text.append(notice.copyright).append("\n");
    text.append("Licensed under the ").append(notice.licence).append(".\n");
  }
  return text;
}

}  // namespace

// The library notices are checked first because their text is built at run time rather than stored
// in kBuiltinTexts. Messages::lookup asks here before the qse.qbn table, so a built-in number
// shows its built-in text even when qse.qbn also lists it.
std::optional<std::string_view> builtin_text(std::uint32_t number) {
  if (number == msg::kLibraryNotices) return library_notices();
  for (const BuiltinText& entry : kBuiltinTexts) {
    if (entry.number == number) return entry.text;
  }
  return std::nullopt;
}

// Messages::lookup falls back to this text for a number found neither here nor in qse.qbn, so an
// unknown number still shows a dialog rather than nothing.
std::string_view internal_error_text() {
  return kInternalError;
}

// The header's %s takes the script name and %d the line; Messages::emit formats it apart from the
// message's own arguments and puts the message text after it.
std::string_view position_header_format() {
  return kPositionHeader;
}

// The function-local static is built on the first call, with initialisation the language makes
// thread-safe, and lives until program exit, so the returned view never dangles and every later
// call returns the same text.
std::string_view library_notices() {
  static const std::string text = build_library_notices();
  return text;
}

}  // namespace mireta::message_texts
