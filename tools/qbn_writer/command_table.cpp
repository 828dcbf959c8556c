// The standard command-definition table written into qsc.qbn: the name of
// every command slot (base/command_slots.h) and, for the commands built so
// far, their keywords with types and check codes. The keyword index of an
// argument is its position. This is the one place that defines the keywords;
// extend it here.
#include <string>

#include "base/command_slots.h"
#include "base/qbn_format.h"
#include "qbn_writer/qbn_writer.h"

namespace mireta::qbn_writer {
namespace {

// kInt, kText and kRaw are the type codes this table writes into each keyword's spec. numbered()
// takes one of them as a parameter, while pad_to() placeholders are always kInt.
constexpr std::uint8_t kInt = 0;
constexpr std::uint8_t kText = 1;
constexpr std::uint8_t kRaw = 2;

// Literal form of one keyword, used to write lists compactly. keywords() turns each one into an
// ArgumentSpec with the same three fields in the same order.
struct Keyword {
  const char* name;
  std::uint8_t type;
  // Every keyword in this table leaves the check code at this default of 0, as do the entries made
  // by numbered() and pad_to().
  std::uint8_t check = 0;
};

using Keywords = std::vector<ArgumentSpec>;

// Copies the list in order, so a keyword's place in the braced list is its index, and inserting or
// removing an entry shifts every keyword after it. An empty list gives an empty vector.
Keywords keywords(std::initializer_list<Keyword> list) {
  Keywords out;
  for (const Keyword& k : list) out.push_back({k.name, k.type, k.check});
  return out;
}

// Appends `prefix`1 .. `prefix`count.
void numbered(Keywords& out, const char* prefix, int count, std::uint8_t type) {
  // Numbering starts at 1 and each name is built as a string. With prefix "int" and count 16 this
  // appends int1 through int16; a count of 0 or less appends nothing.
  for (int i = 1; i <= count; ++i) out.push_back({prefix + std::to_string(i), type, 0});
}

// Fills positions up to `index` (exclusive) with placeholder keywords "kN".
void pad_to(Keywords& out, std::size_t index) {
  while (out.size() < index) out.push_back({"k" + std::to_string(out.size()), kInt, 0});
}

// Gives 49 keywords: label at 0, int1-16 at 1-16, real1-16 at 17-32 and text1-16 at 33-48. The
// real group is typed kRaw while the int group is kInt.
Keywords call_keywords() {
  Keywords k = keywords({{"label", kText}});
  numbered(k, "int", 16, kInt);
  numbered(k, "real", 16, kRaw);
  numbered(k, "text", 16, kText);
  return k;
}

// Holds the same three groups as CALL without the leading label, so each index is one lower:
// int1-16 at 0-15, real1-16 at 16-31 and text1-16 at 32-47.
Keywords return_keywords() {
  Keywords k;
  numbered(k, "int", 16, kInt);
  numbered(k, "real", 16, kRaw);
  numbered(k, "text", 16, kText);
  return k;
}

// Positions trace as follows. The four named keywords fill 0-3, int1-10 fill 4-13 and real1-10
// fill 14-23. pad_to(34) adds k24-k33, so label and state land at 34 and 35. pad_to(37) then adds
// k36, and run_now ends at 37, giving 38 keywords in all.
Keywords task_keywords() {
  Keywords k = keywords({{"name", kText}, {"run_a", kInt}, {"run_b", kInt}, {"order", kInt}});
  numbered(k, "int", 10, kInt);
  numbered(k, "real", 10, kInt);  // integer values, converted to doubles by TASK
  // pad_to only grows the list. label therefore lands at 34 only while at most 34 entries come
  // before it; adding a keyword earlier moves label and everything after it.
  pad_to(k, 34);
  k.push_back({"label", kText, 0});
  k.push_back({"state", kText, 0});
  pad_to(k, 37);
  k.push_back({"run_now", kInt, 0});
  return k;
}

// Twenty keywords. The placeholders k14 and k15 carry their own index, which gives a quick check
// that the names before them still line up. name is the only kText entry.
Keywords task_query_keywords() {
  return keywords({{"name", kText},
                   {"result", kInt},
                   {"exists", kInt},
                   {"run_a", kInt},
                   {"run_b", kInt},
                   {"order", kInt},
                   {"script_name", kInt},
                   {"script_number", kInt},
                   {"line", kInt},
                   {"base_script_name", kInt},
                   {"base_script_number", kInt},
                   {"base_line", kInt},
                   {"block_id1", kInt},
                   {"block_id2", kInt},
                   {"k14", kInt},
                   {"k15", kInt},
                   {"if_depth", kInt},
                   {"call_depth", kInt},
                   {"loop_depth", kInt},
                   {"state", kInt}});
}

// k0 and k1 hold positions 0 and 1, so switch1 lands at 2 and switch98 at 99, giving 100 keywords
// in all.
Keywords switch_keywords() {
  Keywords k = keywords({{"k0", kInt}, {"k1", kInt}});
  numbered(k, "switch", 98, kInt);  // keyword k sets engine switch k - 1
  return k;
}

// Forty-five keywords at indices 0-44. Each placeholder kN (k9, k10, k36, k42) sits at index N, so
// a miscount above it shows up as a name that no longer matches its place.
Keywords layer_set_keywords() {
  return keywords({{"name", kText},
                   {"number", kInt},
                   {"show", kInt},
                   {"alpha", kInt},
                   {"x", kInt},
                   {"y", kInt},
                   {"order", kInt},
                   {"width", kInt},
                   {"height", kInt},
                   {"k9", kInt},
                   {"k10", kInt},
                   {"texture_slot", kInt},
                   {"texture", kInt},
                   {"capture", kInt},
                   {"refresh", kInt},
                   {"x100", kInt},
                   {"y100", kInt},
                   {"scale_x", kInt},
                   {"scale_y", kInt},
                   {"angle_x", kInt},
                   {"angle_y", kInt},
                   {"angle_z", kInt},
                   {"origin_x", kInt},
                   {"origin_y", kInt},
                   {"gpu1", kInt},
                   {"gpu2", kInt},
                   {"gpu3", kInt},
                   {"tint_level", kInt},
                   {"tint_colour", kInt},
                   {"flag", kInt},
                   {"second_source", kText},
                   {"fade", kInt},
                   {"reuse_buffer", kInt},
                   {"file", kText},
                   {"share", kText},
                   {"alpha_from", kText},
                   {"k36", kInt},
                   {"mask_level", kInt},
                   {"mask", kText},
                   {"mask_number", kInt},
                   {"mask_softness", kInt},
                   {"blend", kInt},
                   {"k42", kInt},
                   {"user1", kInt},
                   {"user2", kInt}});
}

// Seventy keywords at 0-69, laid out three to a row. A keyword's index is three times its row
// (counting from 0) plus its column, and k8 and k30 sit at their own indices as a check.
Keywords image_effect_keywords() {
  return keywords({{"name", kText},       {"dest1", kText},      {"dest2", kText},
                   {"dest3", kText},      {"number", kInt},      {"number1", kInt},
                   {"number2", kInt},     {"number3", kInt},     {"k8", kInt},
                   {"value", kInt},       {"value2", kInt},      {"text", kText},
                   {"x0", kInt},          {"y0", kInt},          {"x1", kInt},
                   {"y1", kInt},          {"width", kInt},       {"height", kInt},
                   {"src_x0", kInt},      {"src_y0", kInt},      {"src_x1", kInt},
                   {"src_y1", kInt},      {"width100", kInt},    {"height100", kInt},
                   {"nearest", kInt},     {"bilinear", kInt},    {"bicubic", kInt},
                   {"supersample", kInt}, {"lanczos", kInt},     {"rotate", kInt},
                   {"k30", kInt},         {"saturation", kInt},  {"colour_shift", kInt},
                   {"sepia", kInt},       {"draw", kInt},        {"draw_faded", kInt},
                   {"crossfade", kInt},   {"mask_fade", kInt},   {"cut_difference", kInt},
                   {"cut_equal", kInt},   {"trim", kInt},        {"canvas", kInt},
                   {"brightness", kInt},  {"threshold", kInt},   {"flip", kInt},
                   {"mirror", kInt},      {"mosaic", kInt},      {"blur", kInt},
                   {"blur_x", kInt},      {"blur_y", kInt},      {"blur_fast", kInt},
                   {"shadow", kInt},      {"shadow_fast", kInt}, {"scatter", kInt},
                   {"wave_x", kInt},      {"wave_y", kInt},      {"wave", kInt},
                   {"negative", kInt},    {"fill_colour", kInt}, {"fill_alpha", kInt},
                   {"fill", kInt},        {"swirl", kInt},       {"font", kInt},
                   {"draw_text", kInt},   {"copy_all", kInt},    {"copy", kInt},
                   {"swap", kInt},        {"swap_all", kInt},    {"gpu_build", kInt},
                   {"gpu_render", kInt}});
}

// Thirty-three keywords at 0-32. name is the only kText entry, and the placeholder k8 sits at
// index 8.
Keywords layer_get_keywords() {
  return keywords({{"name", kText},
                   {"number", kInt},
                   {"exists", kInt},
                   {"show", kInt},
                   {"alpha", kInt},
                   {"x", kInt},
                   {"y", kInt},
                   {"order", kInt},
                   {"k8", kInt},
                   {"mask_level", kInt},
                   {"mask", kInt},
                   {"mask_softness", kInt},
                   {"blend", kInt},
                   {"width", kInt},
                   {"height", kInt},
                   {"x100", kInt},
                   {"y100", kInt},
                   {"scale_x", kInt},
                   {"scale_y", kInt},
                   {"gpu1", kInt},
                   {"gpu2", kInt},
                   {"gpu3", kInt},
                   {"gpu_kind", kInt},
                   {"window_colour", kInt},
                   {"window_alpha", kInt},
                   {"window_pixel", kInt},
                   {"colour", kInt},
                   {"edge", kInt},
                   {"user1", kInt},
                   {"user2", kInt},
                   {"result", kInt},
                   {"point_x", kInt},
                   {"point_y", kInt}});
}

// Seven keywords; only name is kText.
Keywords frameseq_get_keywords() {
  return keywords({{"name", kText},
                   {"number", kInt},
                   {"result", kInt},
                   {"count", kInt},
                   {"value1", kInt},
                   {"value2", kInt},
                   {"value3", kInt}});
}

// a and b are kRaw and text is kText. The other nineteen keywords, result and sin through crc32,
// are kInt.
Keywords math_keywords() {
  return keywords({{"result", kInt}, {"a", kRaw},    {"b", kRaw},     {"text", kText},
                   {"sin", kInt},    {"asin", kInt}, {"sinh", kInt},  {"cos", kInt},
                   {"acos", kInt},   {"cosh", kInt}, {"tan", kInt},   {"atan", kInt},
                   {"atan2", kInt},  {"tanh", kInt}, {"value", kInt}, {"abs", kInt},
                   {"exp", kInt},    {"log", kInt},  {"log10", kInt}, {"pow", kInt},
                   {"random", kInt}, {"crc32", kInt}});
}

// The seventeen named keywords take 0-16, so the three numbered groups of four follow directly
// from 17.
Keywords var_edit_keywords() {
  Keywords k = keywords({{"source", kInt},
                         {"dest", kInt},
                         {"delete_range", kInt},
                         {"substring", kInt},
                         {"start", kInt},
                         {"length", kInt},
                         {"convert", kInt},
                         {"upper_ascii", kInt},
                         {"upper", kInt},
                         {"lower_ascii", kInt},
                         {"lower", kInt},
                         {"to_full", kInt},
                         {"to_half", kInt},
                         {"resize", kInt},
                         {"insert_at", kInt},
                         {"delete_at", kInt},
                         {"reset", kInt}});
  numbered(k, "int_kind", 4, kInt);  // keywords 17-28: kinds reset by value type
  numbered(k, "real_kind", 4, kInt);
  numbered(k, "text_kind", 4, kInt);
  return k;
}

// The five leading keywords take 0-4 and size0-size7 take 5-12. The six pushed afterwards take
// 13-18, giving 19 keywords, and text_value is the only kText entry.
Keywords var_query_keywords() {
  Keywords k = keywords({{"variable", kInt},
                         {"result", kInt},
                         {"type", kInt},
                         {"char_class", kInt},
                         {"dimensions", kInt}});
  // Written as a loop rather than numbered() because these names start at size0, while numbered()
  // always starts its suffixes at 1.
  for (int d = 0; d < 8; ++d) k.push_back({"size" + std::to_string(d), kInt, 0});
  k.push_back({"length", kInt, 0});
  k.push_back({"search", kInt, 0});
  k.push_back({"int_value", kInt, 0});
  k.push_back({"real_value", kInt, 0});
  k.push_back({"text_value", kText, 0});
  k.push_back({"start", kInt, 0});
  return k;
}

// LOAD_DATA, and the first six keywords of SAVE_DATA.
Keywords load_data_keywords() {
  // SAVE_DATA copies this list as its first six keywords, so any change here also shifts
  // SAVE_DATA's int_kind, real_kind and text_kind groups.
  return keywords({{"file", kText},
                   {"slot", kInt},
                   {"block", kInt},
                   {"variable", kInt},
                   {"layer", kText},
                   {"number", kInt}});
}

// SAVE_DATA: keywords 6-17 choose all variables of one kind and type.
Keywords save_data_keywords() {
  // Starts from the six LOAD_DATA keywords at 0-5. The three groups of four then take 6-9, 10-13
  // and 14-17.
  Keywords k = load_data_keywords();
  numbered(k, "int_kind", 4, kInt);
  numbered(k, "real_kind", 4, kInt);
  numbered(k, "text_kind", 4, kInt);
  return k;
}

// MESSAGE_BOX: the box's texts and buttons, or the one-line input dialog.
Keywords message_box_keywords() {
  // caption and text take 0 and 1, and pad_to(9) fills 2-8 with placeholders k2-k8 so that input
  // lands at 9.
  Keywords k = keywords({{"caption", kText}, {"text", kText}});
  pad_to(k, 9);
  // Each element is spelled Keyword{...} so the braced list deduces as a list of Keyword. The
  // entries take 9-22, with k12, text21 and text22 matching their index, giving 23 keywords in
  // all.
  for (const Keyword& w :
       {Keyword{"input", kText}, Keyword{"input_target", kInt}, Keyword{"result", kInt},
        Keyword{"k12", kInt}, Keyword{"ok_cancel", kInt}, Keyword{"yes_no", kInt},
        Keyword{"yes_no_cancel", kInt}, Keyword{"input_dialog", kInt}, Keyword{"input_limit", kInt},
        Keyword{"default_button", kInt}, Keyword{"icon", kInt}, Keyword{"do_nothing", kInt},
        Keyword{"text21", kText}, Keyword{"text22", kText}})
    k.push_back({w.name, w.type, w.check});
  return k;
}

// Seventeen keywords; path, to, folder, parameters and layer are kText and the rest are kInt.
Keywords file_op_keywords() {
  return keywords({{"path", kText},
                   {"to", kText},
                   {"folder", kText},
                   {"create_folder", kInt},
                   {"copy", kInt},
                   {"delete", kInt},
                   {"start", kInt},
                   {"start_wait", kInt},
                   {"parameters", kText},
                   {"quality", kInt},
                   {"layer", kText},
                   {"number", kInt},
                   {"bmp", kInt},
                   {"png", kInt},
                   {"jpeg", kInt},
                   {"image_cache", kInt},
                   {"sound_cache", kInt}});
}

// Eight keywords. The four lookup strings folder, file, image and sound come first as kText,
// followed by four kInt entries.
Keywords file_query_keywords() {
  return keywords({{"folder", kText},
                   {"file", kText},
                   {"image", kText},
                   {"sound", kText},
                   {"exists", kInt},
                   {"size", kInt},
                   {"program", kInt},
                   {"target", kInt}});
}

// Six named keywords sit at 0-5, pad_to(22) adds placeholders k6-k21, and comment alone sits at
// 22, giving 23 keywords in all.
Keywords system_function_keywords() {
  Keywords k = keywords({{"function", kInt},
                         {"target", kInt},
                         {"value1", kInt},
                         {"value2", kInt},
                         {"value3", kInt},
                         {"value4", kInt}});
  pad_to(k, 22);
  k.push_back({"comment", kInt, 0});
  return k;
}

// Twelve keywords; face is the only kText entry.
Keywords font_set_keywords() {
  return keywords({{"slot", kInt},
                   {"font", kInt},
                   {"face", kText},
                   {"smoothing", kInt},
                   {"colour_a", kInt},
                   {"colour_b", kInt},
                   {"gradient", kInt},
                   {"rotation", kInt},
                   {"compose", kInt},
                   {"size_x", kInt},
                   {"size_y", kInt},
                   {"bold", kInt}});
}

// Nineteen keywords with k16 at index 16. text is the only kText entry, so name here is kInt,
// unlike face in the setter.
Keywords font_get_keywords() {
  return keywords({{"font", kInt},
                   {"name", kInt},
                   {"smoothing", kInt},
                   {"colour_a", kInt},
                   {"colour_b", kInt},
                   {"gradient", kInt},
                   {"rotation", kInt},
                   {"compose", kInt},
                   {"size_x", kInt},
                   {"size_y", kInt},
                   {"bold", kInt},
                   {"count", kInt},
                   {"zero", kInt},
                   {"script", kInt},
                   {"advance", kInt},
                   {"height", kInt},
                   {"k16", kInt},
                   {"text", kText},
                   {"result", kInt}});
}

// MESSAGE_SETUP: keys 2-5 advance, 6-9 skip; the switches append control steps.
Keywords message_setup_keywords() {
  // Positions run: layer 0, mode 1, advance_key1-4 at 2-5, skip_key1-4 at 6-9, then the ten names
  // from delay to auto_wait at 10-19, all kInt.
  Keywords k = keywords({{"layer", kText}, {"mode", kInt}});
  numbered(k, "advance_key", 4, kInt);
  numbered(k, "skip_key", 4, kInt);
  for (const char* name : {"delay", "newline", "page", "newline_r", "page_p", "wait", "clear",
                           "auto_newline", "auto_page", "auto_wait"})
    k.push_back({name, kInt, 0});
  return k;
}

// Fourteen keywords; name and file are kText.
Keywords sound_set_keywords() {
  return keywords({{"name", kText},
                   {"enabled", kInt},
                   {"file", kText},
                   {"play", kInt},
                   {"pause", kInt},
                   {"fade", kInt},
                   {"start", kInt},
                   {"loop_start", kInt},
                   {"end", kInt},
                   {"loops", kInt},
                   {"volume", kInt},
                   {"pan", kInt},
                   {"frequency", kInt},
                   {"sync", kInt}});
}

// Twenty-four keywords, four to a row, so an index is four times the row plus the column. name is
// the only kText entry, and file is kInt here.
Keywords sound_get_keywords() {
  return keywords({{"name", kText},  {"loaded", kInt},   {"enabled", kInt},    {"playing", kInt},
                   {"paused", kInt}, {"volume", kInt},   {"pan", kInt},        {"frequency", kInt},
                   {"file", kInt},   {"format", kInt},   {"start", kInt},      {"loop_start", kInt},
                   {"end", kInt},    {"loops", kInt},    {"plays_done", kInt}, {"position", kInt},
                   {"length", kInt}, {"channels", kInt}, {"bits", kInt},       {"rate", kInt},
                   {"level1", kInt}, {"level2", kInt},   {"decoded", kInt},    {"result", kInt}});
}

// Twenty-six keywords at 0-25; title, layer_set, menu, shape and drag are the kText entries.
Keywords window_set_keywords() {
  return keywords({{"window", kInt},
                   {"title", kText},
                   {"alpha", kInt},
                   {"show", kInt},
                   {"x", kInt},
                   {"y", kInt},
                   {"stacking", kInt},
                   {"width", kInt},
                   {"height", kInt},
                   {"fit_width", kInt},
                   {"fit_height", kInt},
                   {"foreground", kInt},
                   {"maximise_box", kInt},
                   {"screen_mode", kInt},
                   {"show_state", kInt},
                   {"maximise", kInt},
                   {"allow_maximise", kInt},
                   {"allow_minimise", kInt},
                   {"close_state", kInt},
                   {"flash", kInt},
                   {"flash_interval", kInt},
                   {"layer_set", kText},
                   {"menu", kText},
                   {"shape", kText},
                   {"drag", kText},
                   {"sizing_border", kInt}});
}

// Eighteen keywords, all kInt, with k9 at index 9.
Keywords window_get_keywords() {
  return keywords({{"window", kInt},
                   {"result", kInt},
                   {"exists", kInt},
                   {"alpha", kInt},
                   {"show", kInt},
                   {"active", kInt},
                   {"title", kInt},
                   {"x", kInt},
                   {"y", kInt},
                   {"k9", kInt},
                   {"width", kInt},
                   {"height", kInt},
                   {"client_width", kInt},
                   {"client_height", kInt},
                   {"monitor", kInt},
                   {"full_screen", kInt},
                   {"maximised", kInt},
                   {"minimised", kInt}});
}

// Seven keywords; path and text are kText.
Keywords menu_item_set_keywords() {
  return keywords({{"path", kText},
                   {"text", kText},
                   {"order", kInt},
                   {"show", kInt},
                   {"enabled", kInt},
                   {"checked", kInt},
                   {"id", kInt}});
}

// Nine keywords. result comes first, so path sits at 1, and path is the only kText entry.
Keywords menu_item_get_keywords() {
  return keywords({{"result", kInt},
                   {"path", kText},
                   {"text", kInt},
                   {"exists", kInt},
                   {"order", kInt},
                   {"show", kInt},
                   {"enabled", kInt},
                   {"checked", kInt},
                   {"id", kInt}});
}

// Eleven keywords; only layer, the last, is kText.
Keywords cursor_set_keywords() {
  return keywords({{"show", kInt},
                   {"delay", kInt},
                   {"reveal_on_move", kInt},
                   {"reveal_on_click", kInt},
                   {"reveal_on_wheel", kInt},
                   {"x", kInt},
                   {"y", kInt},
                   {"shape", kInt},
                   {"hot_x", kInt},
                   {"hot_y", kInt},
                   {"layer", kText}});
}

// Seven keywords; file is the only kText entry.
Keywords movie_play_keywords() {
  return keywords({{"file", kText},
                   {"play", kInt},
                   {"x", kInt},
                   {"y", kInt},
                   {"width", kInt},
                   {"height", kInt},
                   {"volume", kInt}});
}

// Eight keywords; probe is the only kText entry.
Keywords movie_get_keywords() {
  return keywords({{"playing", kInt},
                   {"x", kInt},
                   {"y", kInt},
                   {"width", kInt},
                   {"height", kInt},
                   {"volume", kInt},
                   {"probe", kText},
                   {"result", kInt}});
}

// Pairs a slot with a function that builds its keyword list. Captureless lambdas in the table
// convert to this function-pointer type, so short lists are written inline.
struct SlotKeywords {
  qbn::CommandSlot slot;
  Keywords (*make)();
};

// Slots missing from this table keep an empty keyword list in standard_command_definitions. Order
// here does not matter because each entry is stored by slot index; if a slot appeared twice, the
// later entry would replace the earlier one.
const SlotKeywords kSlotKeywords[] = {
    {qbn::kSlotLayerSet, layer_set_keywords},
    {qbn::kSlotImageEffect, image_effect_keywords},
    {qbn::kSlotLayerDelete,
     [] {
       return keywords({{"name", kText}, {"number", kInt}});
     }},
    {qbn::kSlotLayerGet, layer_get_keywords},
    {qbn::kSlotWindowSet, window_set_keywords},
    {qbn::kSlotWindowHide,
     [] {
       return keywords({{"window", kInt}});
     }},
    {qbn::kSlotWindowGet, window_get_keywords},
    {qbn::kSlotMenuItemSet, menu_item_set_keywords},
    {qbn::kSlotPopupMenu,
     [] {
       return keywords({{"path", kText}, {"action", kInt}});
     }},
    {qbn::kSlotMenuItemDelete,
     [] {
       return keywords({{"path", kText}});
     }},
    {qbn::kSlotMenuItemGet, menu_item_get_keywords},
    {qbn::kSlotCursorSet, cursor_set_keywords},
    {qbn::kSlotTrayIconSet,
     [] {
       return keywords({{"action", kInt}, {"tip", kText}, {"icon", kText}, {"menu", kText}});
     }},
    {qbn::kSlotSoundSet, sound_set_keywords},
    {qbn::kSlotSoundDelete,
     [] {
       return keywords({{"name", kText}});
     }},
    {qbn::kSlotSoundGet, sound_get_keywords},
    {qbn::kSlotMoviePlay, movie_play_keywords},
    {qbn::kSlotMovieGet, movie_get_keywords},
    {qbn::kSlotElseIf,
     [] {
       // next is kRaw, like else and end under the IF slot and end under the LOOP slot.
       return keywords({{"condition", kInt}, {"next", kRaw}});
     }},
    {qbn::kSlotQuit,
     [] {
       return keywords({{"restart", kInt}});
     }},
    {qbn::kSlotSwitchSet, switch_keywords},
    {qbn::kSlotRealDeclare,
     [] {
       // The INT, REAL and STR declaration slots share this shape: two keywords, both kRaw.
       return keywords({{"variable", kRaw}, {"value", kRaw}});
     }},
    {qbn::kSlotFontSet, font_set_keywords},
    {qbn::kSlotFontGet, font_get_keywords},
    {qbn::kSlotFrameRateSet,
     [] {
       return keywords({{"fps", kInt}, {"skip", kInt}});
     }},
    {qbn::kSlotJump,
     [] {
       return keywords({{"label", kText}});
     }},
    {qbn::kSlotCall, call_keywords},
    {qbn::kSlotIf,
     [] {
       // condition is kInt while the two branch keywords are kRaw.
       return keywords({{"condition", kInt}, {"else", kRaw}, {"end", kRaw}});
     }},
    {qbn::kSlotIfExit,
     [] {
       return keywords({{"count", kInt}});
     }},
    {qbn::kSlotIfRepeat,
     [] {
       return keywords({{"count", kInt}});
     }},
    {qbn::kSlotInputSet,
     [] {
       return keywords({{"keyboard", kInt}, {"joystick", kInt}, {"mouse", kInt}});
     }},
    {qbn::kSlotIntDeclare,
     [] {
       return keywords({{"variable", kRaw}, {"value", kRaw}});
     }},
    {qbn::kSlotLabelExists,
     [] {
       return keywords({{"label", kText}, {"result", kInt}, {"store", kInt}});
     }},
    {qbn::kSlotLet,
     [] {
       return keywords({{"target", kInt}, {"value", kInt}});
     }},
    {qbn::kSlotLoadData, load_data_keywords},
    {qbn::kSlotLoop,
     [] {
       return keywords({{"count", kInt}, {"end", kRaw}});
     }},
    {qbn::kSlotLoopBreak,
     [] {
       return keywords({{"count", kInt}});
     }},
    {qbn::kSlotLoopContinue,
     [] {
       return keywords({{"count", kInt}});
     }},
    {qbn::kSlotMath, math_keywords},
    {qbn::kSlotViewCalc,
     [] {
       return keywords({{"int_params", kInt}, {"real_params", kInt}});
     }},
    {qbn::kSlotReturn, return_keywords},
    {qbn::kSlotMessageEnd, [] { return Keywords{}; }},
    {qbn::kSlotSaveData, save_data_keywords},
    {qbn::kSlotClipboardSet,
     [] {
       return keywords({{"set", kInt}, {"text", kText}});
     }},
    {qbn::kSlotClipboardGet,
     [] {
       return keywords({{"get", kInt}, {"target", kInt}});
     }},
    {qbn::kSlotCsvRead,
     [] {
       return keywords({{"file", kText}, {"count", kInt}, {"read", kInt}, {"target", kInt}});
     }},
    {qbn::kSlotMessageBox, message_box_keywords},
    {qbn::kSlotFileOp, file_op_keywords},
    {qbn::kSlotFileQuery, file_query_keywords},
    {qbn::kSlotRegistryRead,
     [] {
       return keywords({{"key", kText}, {"value", kText}, {"target", kInt}});
     }},
    {qbn::kSlotSystemFunction, system_function_keywords},
    {qbn::kSlotStrDeclare,
     [] {
       return keywords({{"variable", kRaw}, {"value", kRaw}});
     }},
    {qbn::kSlotEngineSet,
     [] {
       // Eight keywords, all kInt.
       return keywords({{"no_screensaver", kInt},
                        {"run_inactive", kInt},
                        {"width", kInt},
                        {"height", kInt},
                        {"timer1", kInt},
                        {"timer2", kInt},
                        {"timer3", kInt},
                        {"timer4", kInt}});
     }},
    {qbn::kSlotScriptInfo,
     [] {
       // Six keywords, all kInt, including name.
       return keywords({{"name", kInt},
                        {"count", kInt},
                        {"value", kInt},
                        {"emote", kInt},
                        {"index", kInt},
                        {"result", kInt}});
     }},
    {qbn::kSlotTask, task_keywords},
    {qbn::kSlotMessageSetup, message_setup_keywords},
    {qbn::kSlotMessageGet,
     [] {
       // k0 takes position 0 so that mode is keyword 1.
       return keywords({{"k0", kInt},
                        {"mode", kInt},
                        {"x", kInt},
                        {"y", kInt},
                        {"waiting", kInt},
                        {"auto_newline", kInt},
                        {"auto_page", kInt},
                        {"auto_wait", kInt},
                        {"result", kInt}});
     }},
    {qbn::kSlotTaskEnd,
     [] {
       return keywords({{"name", kText}});
     }},
    {qbn::kSlotTaskQuery, task_query_keywords},
    {qbn::kSlotVarEdit, var_edit_keywords},
    {qbn::kSlotVarQuery, var_query_keywords},
    {qbn::kSlotWait,
     [] {
       return keywords({{"frames", kInt}, {"ms", kInt}});
     }},
    {qbn::kSlotMessageText,
     [] {
       return keywords({{"text", kRaw}});  // the characters themselves, not an expression
     }},
    {qbn::kSlotFrameSeqSet,
     [] {
       return keywords({{"name", kText}, {"number", kInt}, {"file", kText}, {"frame", kInt}});
     }},
    {qbn::kSlotFrameSeqRelease,
     [] {
       return keywords({{"name", kText}, {"number", kInt}});
     }},
    {qbn::kSlotFrameSeqGet, frameseq_get_keywords},
    {qbn::kSlotMessageValue,
     [] {
       return keywords({{"value", kRaw}});
     }},
};

}  // namespace

// Builds one default CommandSpec per slot, then fills names from qbn::kCommandSlotNames and
// keyword lists from kSlotKeywords, both indexed by slot, so every slot value in those tables must
// be below qbn::kCommandSlots. A slot with no name entry keeps its default-constructed name, and
// one with no keyword entry keeps an empty argument list.
std::vector<CommandSpec> standard_command_definitions() {
  std::vector<CommandSpec> defs(qbn::kCommandSlots);
  for (const qbn::CommandSlotName& s : qbn::kCommandSlotNames) defs[s.slot].name = s.name;
  // Each builder runs once per call and its result is assigned into the vector, so every call
  // returns freshly built lists.
  for (const SlotKeywords& s : kSlotKeywords) defs[s.slot].arguments = s.make();
  return defs;
}

// Same slot count and names as standard_command_definitions, with every argument list emptied. The
// full lists are still built first and then discarded.
std::vector<CommandSpec> standard_command_names() {
  std::vector<CommandSpec> defs = standard_command_definitions();
  for (CommandSpec& d : defs) d.arguments.clear();
  return defs;
}

}  // namespace mireta::qbn_writer
