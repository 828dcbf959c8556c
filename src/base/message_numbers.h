// The numbers of the engine's messages, one name each. A player sees the
// number in the dialog and on stderr, so a number never changes meaning; the
// texts are built in (base/message_texts.cpp) or come from the game's qse.qbn.
//
// The comment beside a number names the arguments its text takes.
//
// Who reports a failure: the code that finds it. A loader, parser or decoder
// that meets a fault shows the message that names it (with the file or
// command it knows about) and returns a bare failure - false, nullopt, -1 or
// non-zero; its callers pass that failure up without reporting it again.
// A caller adds a message of its own only when its own step failed in a way
// the engine reports separately (an image load reports kJpegFailed after the
// JPEG decoder gave up, whatever the decoder said). Pure parsers that hold no
// Messages (the format code shared with the tools, the task-state text)
// return a status, and their first caller that holds Messages reports it.
#pragma once

#include <cstdint>

namespace mireta::msg {

// Program and memory.
inline constexpr std::uint32_t kLibraryNotices = 100000;
// Also reported for a text that would grow past the engine's text limit.
inline constexpr std::uint32_t kOutOfMemory = 100010;
// A task state or a save file's data that fails its checks.
inline constexpr std::uint32_t kDamagedData = 900000;

// Files and packs.
inline constexpr std::uint32_t kFileUnreadable = 104010;    // file name
inline constexpr std::uint32_t kNoMemoryForFile = 104030;   // file name
inline constexpr std::uint32_t kFileNotFound = 104060;      // file name
inline constexpr std::uint32_t kDamagedPackEntry = 104100;  // pack, entry
inline constexpr std::uint32_t kTooManyFolders = 104110;
inline constexpr std::uint32_t kFoldersTooDeep = 104111;
inline constexpr std::uint32_t kPackFormatMismatch = 104120;     // pack or executable
inline constexpr std::uint32_t kTooManyPacks = 104130;           // the limit
inline constexpr std::uint32_t kTooManyPackEntries = 104140;     // the limit
inline constexpr std::uint32_t kDuplicatePackEntry = 104150;     // entry name
inline constexpr std::uint32_t kNoMemoryToInflate = 106010;      // file name
inline constexpr std::uint32_t kInflateBufferTooSmall = 900040;  // file name
inline constexpr std::uint32_t kPackCannotOpen = 901040;         // pack

// Compiled data files.
inline constexpr std::uint32_t kWrongEngineVersion = 105000;
inline constexpr std::uint32_t kVariableNumberOutOfRange = 900070;
inline constexpr std::uint32_t kTitleTooLong = 901000;
inline constexpr std::uint32_t kConfigOutOfRange = 901020;  // screen size, frame-thread switch
inline constexpr std::uint32_t kScriptNumberOutOfRange = 901030;

// Pictures.
inline constexpr std::uint32_t kWrongFileKind = 100030;      // command, file name
inline constexpr std::uint32_t kBmpBadSignature = 100070;    // file name
inline constexpr std::uint32_t kBmpBadPixelOffset = 100080;  // file name
inline constexpr std::uint32_t kBmpCompressed = 100090;      // file name
inline constexpr std::uint32_t kPictureTooLarge = 100091;    // file name
inline constexpr std::uint32_t kBmpTopDown = 100092;         // file name
inline constexpr std::uint32_t kPngFailed = 100200;
inline constexpr std::uint32_t kJpegFailed = 100210;
inline constexpr std::uint32_t kGifFailed = 100215;
inline constexpr std::uint32_t kPsdUnsupported = 100220;    // file name
inline constexpr std::uint32_t kMaskSizeMismatch = 100310;  // child and mask, names and sizes

// Object trees and layers.
inline constexpr std::uint32_t kNoSuchGroup = 100230;             // path element
inline constexpr std::uint32_t kNoOrderKey = 100240;              // command
inline constexpr std::uint32_t kMenuItemWithoutText = 100260;     // command, path
inline constexpr std::uint32_t kMalformedPath = 100242;           // working path
inline constexpr std::uint32_t kResizeWithoutSize = 100243;       // command
inline constexpr std::uint32_t kResizeWithoutFile = 100244;       // command
inline constexpr std::uint32_t kLayerMissing = 101230;            // command, path
inline constexpr std::uint32_t kNoSuchLayer = 101250;             // command, path
inline constexpr std::uint32_t kFileForLayerSet = 101280;         // command
inline constexpr std::uint32_t kPointNeedsBothKeywords = 101295;  // command, keyword
inline constexpr std::uint32_t kSwapWithArea = 101281;            // command, keyword
inline constexpr std::uint32_t kRotateWithArea = 101282;          // command, keyword
inline constexpr std::uint32_t kMosaicWithArea = 101283;          // command, keyword
inline constexpr std::uint32_t kScatterWithArea = 101284;         // command, keyword
inline constexpr std::uint32_t kDestinationIsLayerSet = 101291;   // command, path
inline constexpr std::uint32_t kCopyWithoutLayer = 101296;        // command, keyword
inline constexpr std::uint32_t kSwapWithoutLayer = 101297;        // command, keyword
inline constexpr std::uint32_t kDrawWithoutLayer = 101298;        // command, keyword
inline constexpr std::uint32_t kPathMissing = 900020;

// Command arguments (command, argument, value, then the limits).
inline constexpr std::uint32_t kArgumentOutOfRange = 101000;    // minimum, maximum
inline constexpr std::uint32_t kArgumentBelowMinimum = 101010;  // minimum
inline constexpr std::uint32_t kArgumentNotColourOrNone = 101020;
inline constexpr std::uint32_t kArgumentNotColour = 101030;
inline constexpr std::uint32_t kArgumentAboveMaximum = 101210;  // maximum
inline constexpr std::uint32_t kArgumentNegative = 101220;

// Windows.
inline constexpr std::uint32_t kWindowValueRefused = 101310;    // command, keyword, value
inline constexpr std::uint32_t kWindowNeedsTitle = 101320;      // command
inline constexpr std::uint32_t kMainWindowCannotHide = 101330;  // command, keyword, value
inline constexpr std::uint32_t kEmptyCommandSlot = 900050;

// Variables and expressions.
inline constexpr std::uint32_t kTooManyElements = 101100;  // the element count
inline constexpr std::uint32_t kNoElements = 101110;
inline constexpr std::uint32_t kWrongValueType = 101140;
inline constexpr std::uint32_t kReadOnlyVariable = 101150;
inline constexpr std::uint32_t kIndexOutOfRange = 107010;
inline constexpr std::uint32_t kWrongIndexCount = 107020;
inline constexpr std::uint32_t kNoSuchVariable = 108010;
inline constexpr std::uint32_t kTextNotNumeric = 108210;
inline constexpr std::uint32_t kIndirectTypeMismatch = 108230;
inline constexpr std::uint32_t kTextMixedWithNumber = 160010;
inline constexpr std::uint32_t kUnknownOpcode = 900030;

// Flow control and tasks.
inline constexpr std::uint32_t kMalformedTaskName = 101293;   // command, text
inline constexpr std::uint32_t kBlockWithoutOpener = 101300;  // command, command, opener
inline constexpr std::uint32_t kNoSuchTask = 101400;          // command, path
inline constexpr std::uint32_t kEndingSystemTask = 101420;    // command
inline constexpr std::uint32_t kNestingTooDeep = 101600;      // command, command, limit
inline constexpr std::uint32_t kTaskScriptNotFound = 102130;  // command, script name
inline constexpr std::uint32_t kLoopEndWithoutLoop = 108120;
inline constexpr std::uint32_t kLabelNotFound = 108180;  // label

// Fonts and message text.
inline constexpr std::uint32_t kFontUnavailable = 102040;
inline constexpr std::uint32_t kFontNumberAboveCount = 101240;  // command, argument, value, count
inline constexpr std::uint32_t kMessageTextFull = 102000;
inline constexpr std::uint32_t kMessageValueTooLong = 102030;
inline constexpr std::uint32_t kBadMessageStep = 900010;

// Text commands.
inline constexpr std::uint32_t kEmptyText = 101450;  // command, keyword
inline constexpr std::uint32_t kCannotConvertTypes = 108200;
inline constexpr std::uint32_t kNotTextVariable = 108220;
inline constexpr std::uint32_t kSubstringStartPastEnd = 120010;
inline constexpr std::uint32_t kSubstringLengthPastEnd = 120020;
inline constexpr std::uint32_t kDeleteStartPastEnd = 120110;
inline constexpr std::uint32_t kDeleteLengthPastEnd = 120120;

// Save data (kDamagedData above for what fails the checks of a load).
inline constexpr std::uint32_t kSaveFileCannotOpen = 102100;   // command, argument, file name
inline constexpr std::uint32_t kNoSuchBlock = 102110;          // command, argument
inline constexpr std::uint32_t kBlockTypeMismatch = 102120;    // command, declaring command
inline constexpr std::uint32_t kSaveFileCannotWrite = 102140;  // command, path, errno, its text
inline constexpr std::uint32_t kSaveNameHasFolder = 102150;    // name
inline constexpr std::uint32_t kSaveNameTooLong = 102160;      // name
inline constexpr std::uint32_t kBlockAlreadyBuilt = 102170;    // command, argument, block
// The magic is wrong, or a table entry or record does not fit the file.
inline constexpr std::uint32_t kNotSaveFile = 108030;
inline constexpr std::uint32_t kWrongSaveVersion = 108040;
inline constexpr std::uint32_t kLayerBlockIntoVariable = 108050;
inline constexpr std::uint32_t kBlockDataTooLarge = 108070;
inline constexpr std::uint32_t kDimensionCountMismatch = 108080;
inline constexpr std::uint32_t kDimensionSizeMismatch = 108090;
inline constexpr std::uint32_t kVariableBlockIntoLayer = 108100;
inline constexpr std::uint32_t kBadLayerImage = 108110;

// Files and programs reached from scripts.
inline constexpr std::uint32_t kWindowsProgram = 102310;  // program name

// Sound.
inline constexpr std::uint32_t kSoundGroupWithFile = 101292;
inline constexpr std::uint32_t kSoundNoCooperation = 110010;
inline constexpr std::uint32_t kSoundRingFull = 110200;

// Movies.
inline constexpr std::uint32_t kMovieNoName = 101510;
inline constexpr std::uint32_t kMovieCannotPlay = 101520;

// Display.
inline constexpr std::uint32_t kScreenModeChangeFailed = 105210;

}  // namespace mireta::msg
