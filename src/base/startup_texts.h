// Texts of the start-up boxes, in CP932.
#pragma once

#include <string_view>

namespace mireta::startup_texts {

// "エラー"
inline constexpr std::string_view kErrorCaption = "\x83G\x83\x89\x81[";
// "Windows95/NT3.5/NT4 では起動できません。"
inline constexpr std::string_view kOldWindows =
    "Windows95/NT3.5/NT4 \x82\xC5\x82\xCD\x8BN\x93\xAE\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B";
// "ＣＧサイズが大きすぎます。X=%d, Y=%d"
inline constexpr std::string_view kScreenTooLarge =
    "\x82"
    "b\x82"
    "f\x83T\x83"
    "C\x83Y\x82\xAA\x91\xE5\x82\xAB\x82\xB7\x82\xAC\x82\xDC\x82\xB7\x81"
    "BX=%d, Y=%d";
inline constexpr std::string_view kMissingBuiltLength = "FS";
inline constexpr std::string_view kLicenceCaption = "License Information";
// The engine settings program beside the executable ("エンジン設定", UTF-8 on disk).
inline constexpr std::string_view kSettingsProgram = "エンジン設定";
inline constexpr std::string_view kSettingsProgramOption = "/qscfg";
inline constexpr std::string_view kStartLabel = "SYSTEM_START";

}  // namespace mireta::startup_texts
