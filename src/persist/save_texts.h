// The texts of the plain boxes the save and load commands show, in CP932.
// (Their numbered messages are in base/message_numbers.h; a restored picture
// that is too large is reported by the pixel allocation itself.)
#pragma once

#include <string_view>

namespace mireta::persist::save_texts {

// "圧縮エラー."
inline constexpr std::string_view kCompressError = "\x88\xB3\x8Fk\x83G\x83\x89\x81[.";
// "( DNO = %d ) 不正なDNO番号を検出しました。"
inline constexpr std::string_view kBadDno =
    "( DNO = %d ) \x95s\x90\xB3\x82\xC8"
    "DNO\x94\xD4\x8D\x86\x82\xF0\x8C\x9F\x8Fo\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B";
// "[Load]メモリ不足エラーです。"
inline constexpr std::string_view kLoadNoMemory =
    "[Load]\x83\x81\x83\x82\x83\x8A\x95s\x91\xAB\x83G\x83\x89\x81[\x82\xC5\x82\xB7\x81"
    "B";
// "[Load]メモリ不足エラーです。VAL_ID=%d :%u, %u"
inline constexpr std::string_view kLoadNoMemorySlot =
    "[Load]\x83\x81\x83\x82\x83\x8A\x95s\x91\xAB\x83G\x83\x89\x81[\x82\xC5\x82\xB7\x81"
    "BVAL_ID=%d :%u, %u";
inline constexpr std::string_view kBlockUncompressError = "Snp Uncompress Error.";
inline constexpr std::string_view kZlibUncompressError = "Uncompress Error.";
inline constexpr std::string_view kSnapshotError = "Load Error.";
// "※不正セーブファイルの可能性※\r\n\r\n[%s]\r\n\r\nこのままこのセーブファイルを読み込むと、
// 予期せぬ動作をおこなう恐れがあります。\r\n読み込みを強制的に中断します。"
inline constexpr std::string_view kInvalidSave =
    "\x81\xA6\x95s\x90\xB3\x83Z\x81[\x83u\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x89\xC2\x94\x5C\x90\xAB\x81\xA6\r\n\r\n[%s]\r\n\r\n\x82\xB1\x82\xCC\x82\xDC"
    "\x82\xDC\x82\xB1\x82\xCC\x83Z\x81[\x83u\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDE\x82\xC6\x81"
    "A\x97\x5C\x8A\xFA\x82\xB9\x82\xCA\x93\xAE\x8D\xEC\x82\xF0\x82\xA8\x82\xB1\x82\xC8\x82\xA4\x8B"
    "\xB0\x82\xEA\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81"
    "B\r\n\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xF0\x8B\xAD\x90\xA7\x93I\x82\xC9\x92\x86\x92"
    "f\x82\xB5\x82\xDC\x82\xB7\x81"
    "B";
// "メモリ不足です."
inline constexpr std::string_view kNoMemory =
    "\x83\x81\x83\x82\x83\x8A\x95s\x91\xAB\x82\xC5\x82\xB7.";

}  // namespace mireta::persist::save_texts
