// CLIPBOARD_SET, CLIPBOARD_GET, CSV_READ, MESSAGE_BOX, REGISTRY_READ and
// SYSTEM_FUNCTION.
#include "commands/system_commands.h"

#include <array>
#include <functional>
#include <string>

#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "base/messages.h"
#include "base/sjis.h"
#include "commands/file_command_support.h"
#include "commands/layer_command_support.h"
#include "platform/clipboard.h"
#include "platform/encoding.h"
#include "platform/message_sink.h"
#include "resource/resources.h"
#include "system/csv_fields.h"
#include "vm/interpreter.h"

namespace mireta::commands {

using vm::Step;
namespace {

// The clipboard's text reaches a script as at most this many bytes.
constexpr std::size_t kClipboardLimit = 1024;
// The input and comment dialogs hand back at most this many bytes.
constexpr std::size_t kDialogTextLimit = 4095;
// The text SYSTEM_FUNCTION takes from keyword 22.
constexpr std::size_t kCommentSourceLimit = 1023;
// A registry value's data, its terminating NUL included.
constexpr std::size_t kRegistryValueLimit = 1024;
// Texts of variables hold at most this many bytes.
constexpr std::size_t kTextCapacity = 65535;

namespace clipboard_keywords {
// Positions in the interpreter's value slots. kSwitch must be given for either clipboard command
// to act; kValue is the text to copy (CLIPBOARD_SET) or the variable to fill (CLIPBOARD_GET).
enum Keyword : std::size_t { kSwitch = 0, kValue = 1 };
}
namespace csv_keywords {
// kRead fills the target's elements with fields and kCount stores the field count into the same
// target; when both are given, the file is read once for each.
enum Keyword : std::size_t { kFile = 0, kCount = 1, kRead = 2, kTarget = 3 };
}
namespace box_keywords {
// Slot positions for MESSAGE_BOX; slots 2–8 and 12 are not read here. Among the button keywords,
// Yes/No/Cancel outranks Yes/No, which outranks OK/Cancel.
enum Keyword : std::size_t {
  kCaption = 0,
  kText = 1,
  kInitialInput = 9,
  kInputTarget = 10,
  kResult = 11,
  kOkCancel = 13,
  kYesNo = 14,
  kYesNoCancel = 15,
  kInputDialog = 16,
  kInputLimit = 17,
  kDefaultButton = 18,
  kIcon = 19,
  kDoNothing = 20,
};
}
namespace registry_keywords {
enum Keyword : std::size_t { kKeyPath = 0, kValueName = 1, kTarget = 2 };
}
namespace function_keywords {
// Slots kFirstValue through kLastValue (2–5) are read and their values discarded; kCommentSource
// (22) is the variable whose text opens the comment dialog.
enum Keyword : std::size_t { kFunction = 0, kTarget = 1, kFirstValue = 2, kLastValue = 5 };
constexpr std::size_t kCommentSource = 22;
}  // namespace function_keywords

// The number in keyword 0 picks the function. kPluginCall and kPluginNotice fall through to the
// default case, which does nothing.
enum Function : std::int64_t {
  kEngineNumber = 1,
  kPluginCall = 1001,
  kPluginNotice = 1002,
  kCommentDialog = 10201,
  kConfirmedComment = 10205,
};

// What SYSTEM_FUNCTION 1 answers.
constexpr std::int64_t kEngineNumberValue = 502;

// The CP932 form of a text from the desktop, cut to `limit` bytes on a
// character boundary.
std::string from_desktop(std::string_view utf8, std::size_t limit) {
  // Conversion comes before the cut because truncate_length counts CP932 bytes, so the limit
  // applies to the text the script will hold.
  std::string text = platform::utf8_to_cp932_lossy(utf8);
  text.resize(sjis::truncate_length(text, limit));
  return text;
}

// Callers read values their lambdas set as soon as this returns, so they depend on `work` having
// run by then.
void on_desktop_thread(SystemServices& services, const std::function<void()>& work) {
  if (services.on_desktop_thread)
    services.on_desktop_thread(work);
  else
    work();
}

}  // namespace

Step cmd_clipboard_set(vm::Interpreter& in) {
  using namespace clipboard_keywords;
  // Every handler here starts this way: a decoding failure is kError before any slot is read.
  if (!in.decode_arguments()) return Step::kError;
  const vm::ValueSlots& s = in.slots();
  SystemServices* services = system_services(in);
  // Missing keywords, services or clipboard end the command quietly with kNext, not with an error.
  if (!s.given(kSwitch) || !s.given(kValue) || services == nullptr || !services->clipboard)
    return Step::kNext;
  // Script texts are CP932; the clipboard receives UTF-8.
  const std::string utf8 = platform::cp932_to_utf8(s.text(kValue));
  on_desktop_thread(*services, [&] { services->clipboard->set_text(utf8); });
  return Step::kNext;
}

Step cmd_clipboard_get(vm::Interpreter& in) {
  using namespace clipboard_keywords;
  if (!in.decode_arguments()) return Step::kError;
  const vm::ValueSlots& s = in.slots();
  SystemServices* services = system_services(in);
  if (!s.given(kSwitch) || services == nullptr || !services->clipboard) return Step::kNext;
  std::optional<std::string> utf8;
  on_desktop_thread(*services, [&] { utf8 = services->clipboard->text(); });
  // No text: the turn ends, the target keeps its value.
  if (!utf8) return Step::kWait;
  // The clipboard is read even without kValue, so an empty clipboard still ends the turn with
  // kWait.
  if (!s.given(kValue)) return Step::kNext;
  const std::string raw = platform::utf8_to_cp932_lossy(*utf8);
  // The 1024-byte limit counts CP932 bytes after conversion.
  const std::size_t length = std::min(raw.size(), kClipboardLimit);
  std::string copy;
  copy.reserve(length);
  // Double-byte pairs are copied whole; single bytes 0–31 are dropped. For example, "a\r\nb"
  // becomes "ab": 0x0D and 0x0A are under 32 and are skipped. The extra ++i below steps over each
  // trail byte.
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<std::uint8_t>(raw[i]);
    if (sjis::is_lead_byte(c)) {
      // A lead byte whose second byte lies past the limit is dropped.
      if (i + 1 < length) copy.append(raw, i, 2);
      ++i;
    } else if (c > 31) {
      copy.push_back(raw[i]);
    }
  }
  // A failed store becomes kError.
  return vm::next_or_error(store_text(in, kValue, copy));
}

Step cmd_csv_read(vm::Interpreter& in) {
  using namespace csv_keywords;
  if (!in.decode_arguments()) return Step::kError;
  const vm::ValueSlots& s = in.slots();
  SystemServices* services = system_services(in);
  // No target, no work: the file is never opened.
  if (!s.given(kTarget) || services == nullptr || services->resources == nullptr)
    return Step::kNext;
  // The normalised name is computed once; each call of `read` reads the file again.
  const std::string name = simple_normal_name(s.text(kFile));
  auto read = [&]() -> std::optional<std::vector<std::uint8_t>> {
    return read_script_file(in, *services->resources, name);
  };
  const vm::VariableReference& target = s.reference(kTarget);
  if (s.given(kRead)) {
    std::optional<std::vector<std::uint8_t>> data = read();
    // An unreadable file is an error, unlike missing services, which only skip the command.
    if (!data) return Step::kError;
    vm::VariableStore& vars = in.variables();
    // The target's element count bounds csv_fields; a negative count is clamped to 0, and a
    // variable that does not exist gives 0.
    const std::size_t room = vars.exists(target.variable)
                                 ? static_cast<std::size_t>(std::max<std::int64_t>(
                                       vars[target.variable].element_count, 0))
                                 : 0;
    const std::vector<std::string> fields = system::csv_fields(*data, room);
    for (std::size_t e = 0; e < fields.size(); ++e) {
      std::string_view field = fields[e];
      // Each field is cut to 65535 bytes on a character boundary before it goes into element e.
      field = field.substr(0, sjis::truncate_length(field, kTextCapacity));
      // Storing stops at the first element that cannot be set; the elements before it keep their
      // new fields.
      if (!vars.set_text(target.variable, e, field)) return Step::kError;
    }
  }
  if (s.given(kCount)) {
    std::optional<std::vector<std::uint8_t>> data = read();
    if (!data) return Step::kError;
    // This runs after the fields are stored, so when both keywords are given the count is written
    // last.
    if (!store_number(in, kTarget, system::csv_count(*data))) return Step::kError;
  }
  return Step::kNext;
}

namespace {

using platform::BoxButtons;
using platform::DialogAnswer;

// Reached only from cmd_message_box, after the arguments are decoded and the cursor is revealed.
Step input_dialog(vm::Interpreter& in) {
  using namespace box_keywords;
  const vm::ValueSlots& s = in.slots();
  platform::TextInputRequest request;
  request.caption = platform::cp932_to_utf8(s.text(kCaption));
  request.prompt = platform::cp932_to_utf8(s.text(kText));
  request.initial_text = platform::cp932_to_utf8(s.text(kInitialInput));
  // A limit of 0 or below leaves the request's own maximum in place.
  if (s.given(kInputLimit) && s.integer(kInputLimit) > 0)
    request.max_chars = static_cast<std::size_t>(s.integer(kInputLimit));
  std::optional<std::string> answer = in.messages().sink().ask_text(request);
  // OK is the dialog's only way out: no answer means it could not be shown.
  if (!answer) return Step::kWait;
  // The result (1 for OK) is stored before the text, so a failed result store leaves the input
  // variable untouched.
  if (s.given(kResult) && !store_number(in, kResult, 1)) return Step::kError;
  if (s.given(kInputTarget) &&
      !store_text(in, kInputTarget, from_desktop(*answer, kDialogTextLimit)))
    return Step::kError;
  return Step::kNext;
}

// Answers map to script numbers. OK and Yes give 1 and No gives 2; Cancel gives 3 on Yes/No boxes
// and 2 otherwise. A box closed without a choice gives 1 on OK, 2 on Yes/No and OK/Cancel, and 3
// on Yes/No/Cancel.
std::int64_t answer_code(BoxButtons buttons, DialogAnswer answer) {
  const bool yes_no = buttons == BoxButtons::kYesNo || buttons == BoxButtons::kYesNoCancel;
  switch (answer) {
    case DialogAnswer::kOk:
    case DialogAnswer::kYes:
      return 1;
    case DialogAnswer::kNo:
      return 2;
    case DialogAnswer::kCancel:
      return yes_no ? 3 : 2;
    default:
      // Closed without a choice: what the box's Escape button answers.
      if (buttons == BoxButtons::kOk) return 1;
      if (buttons == BoxButtons::kYesNo) return 2;
      return yes_no ? 3 : 2;
  }
}

}  // namespace

Step cmd_message_box(vm::Interpreter& in) {
  using namespace box_keywords;
  if (!in.decode_arguments()) return Step::kError;
  const vm::ValueSlots& s = in.slots();
  // kDoNothing overrides everything, the cursor reveal included.
  if (s.given(kDoNothing)) return Step::kNext;
  in.messages().reveal_cursor();
  if (s.given(kInputDialog)) return input_dialog(in);

  platform::DialogRequest request;
  request.kind = platform::DialogKind::kQuestionBox;
  // The script's texts are shown as they are, never taken as a format.
  request.caption = platform::cp932_to_utf8(s.text(kCaption));
  request.text = platform::cp932_to_utf8(s.text(kText));
  // The number of buttons on the box bounds the default button; it stays 1 when no button keyword
  // is given.
  std::size_t buttons = 1;
  if (s.given(kYesNoCancel)) {
    request.buttons = BoxButtons::kYesNoCancel;
    buttons = 3;
  } else if (s.given(kYesNo)) {
    request.buttons = BoxButtons::kYesNo;
    buttons = 2;
  } else if (s.given(kOkCancel)) {
    request.buttons = BoxButtons::kOkCancel;
    buttons = 2;
  }
  const std::int64_t default_button = s.integer(kDefaultButton);
  // Only 2 or 3 are taken, and only when the box has that many buttons; 1 leaves the request's
  // default. For example, 2 on a Yes/No box picks index 1 (No), while 3 on the same box is
  // ignored.
  if (s.given(kDefaultButton) && default_button >= 2 && default_button <= 3 &&
      static_cast<std::size_t>(default_button) <= buttons)
    request.default_button = static_cast<std::size_t>(default_button - 1);
  // There is no question-mark icon here; information stands in for it.
  constexpr std::array<platform::BoxIcon, 5> kIcons{
      platform::BoxIcon::kNone, platform::BoxIcon::kInformation, platform::BoxIcon::kInformation,
      platform::BoxIcon::kWarning, platform::BoxIcon::kError};
  const std::int64_t icon = s.integer(kIcon);
  if (s.given(kIcon) && icon >= 1 && icon <= 4)
    request.icon = kIcons[static_cast<std::size_t>(icon)];
  // The box is shown even when no result variable is given.
  const DialogAnswer answer = in.messages().sink().show(request);
  if (!s.given(kResult)) return Step::kNext;
  return vm::next_or_error(store_number(in, kResult, answer_code(request.buttons, answer)));
}

namespace {

// Each prefix includes the trailing backslash and is matched case-sensitively, so a bare
// "HKEY_USERS" is not rooted.
constexpr std::array<std::string_view, 7> kRootKeys{
    "HKEY_CLASSES_ROOT\\",     "HKEY_CURRENT_USER\\",   "HKEY_LOCAL_MACHINE\\", "HKEY_USERS\\",
    "HKEY_PERFORMANCE_DATA\\", "HKEY_CURRENT_CONFIG\\", "HKEY_DYN_DATA\\"};

}  // namespace

Step cmd_registry_read(vm::Interpreter& in) {
  using namespace registry_keywords;
  if (!in.decode_arguments()) return Step::kError;
  const vm::ValueSlots& s = in.slots();
  if (!s.given(kTarget)) return Step::kNext;
  // This turns "HKEY_CURRENT_USER/Software" into a path that matches the prefixes below.
  const std::string key = sjis::replace_single_byte(s.text(kKeyPath), '/', '\\');
  bool rooted = false;
  for (std::string_view root : kRootKeys) rooted = rooted || key.starts_with(root);
  // An unrooted path leaves the target unchanged; a rooted path whose value is not found clears it
  // instead.
  if (!rooted) return Step::kNext;
  SystemServices* services = system_services(in);
  std::optional<std::string> data;
  // Without services `data` stays empty and the target is cleared.
  if (services != nullptr)
    data = services->registry.find(platform::cp932_to_utf8(key),
                                   platform::cp932_to_utf8(s.text(kValueName)));
  std::string text = data ? platform::utf8_to_cp932_lossy(*data) : std::string();
  // A value longer than the limit after conversion is treated as absent, and the target is
  // cleared.
  if (data && text.size() <= kRegistryValueLimit) {
    const vm::VariableReference& r = s.reference(kTarget);
    // A target that is not a text variable keeps its value, without an error.
    if (in.variables().value_type(r.variable) != vm::ValueType::kText) return Step::kNext;
    return vm::next_or_error(store_text(in, kTarget, text));
  }
  return vm::next_or_error(clear_result(in, kTarget));
}

namespace {

// Windows edit fields end lines with CR LF; scripts see them so.
std::string with_crlf(std::string_view text) {
  // A lone LF gains a CR. For example, "a\nb" becomes "a\r\nb", "a\r\nb" stays as it is, and a
  // leading "\n" becomes "\r\n".
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

Step comment_dialog(vm::Interpreter& in, SystemServices& services, std::string source) {
  using namespace function_keywords;
  // Saved before the dialog opens, so the opening text is kept even if the dialog never shows.
  services.shown_comment = std::move(source);
  platform::TextInputRequest request;
  request.caption = "コメント編集";
  request.initial_text = platform::cp932_to_utf8(services.shown_comment);
  request.max_chars = 256;
  request.multi_line = true;
  request.cancel_button = true;
  std::optional<std::string> answer = in.messages().sink().ask_text(request);
  // The dialog has Cancel, so no answer counts as Cancel.
  services.comment_confirmed = answer.has_value();
  // Only OK replaces confirmed_comment; on Cancel the previous confirmed text stays while
  // comment_confirmed turns false.
  if (answer) services.confirmed_comment = from_desktop(with_crlf(*answer), kDialogTextLimit);
  if (!in.slots().given(kTarget)) return Step::kNext;
  return vm::next_or_error(store_number(in, kTarget, services.comment_confirmed ? 1 : 0));
}

}  // namespace

Step cmd_system_function(vm::Interpreter& in) {
  using namespace function_keywords;
  if (!in.decode_arguments()) return Step::kError;
  const vm::ValueSlots& s = in.slots();
  // The plug-in's values are read as the original reads them; no plug-in
  // exists here to take them.
  for (std::size_t k = kFirstValue; k <= kLastValue; ++k) {
    if (s.given(k)) {
      const vm::VariableReference& r = s.reference(k);
      static_cast<void>(in.variables().get_integer(r.variable, r.element));
    }
  }
  std::string source;
  // Read before the switch for every function, though only kCommentDialog uses it; source keeps
  // its own copy, cut to 1023 bytes on a character boundary.
  if (s.given(kCommentSource)) {
    const vm::VariableReference& r = s.reference(kCommentSource);
    std::string scratch;
    std::string_view text = in.variables().get_text(r.variable, r.element, scratch);
    source.assign(text.substr(0, sjis::truncate_length(text, kCommentSourceLimit)));
  }
  SystemServices* services = system_services(in);
  switch (s.integer(kFunction)) {
    case kEngineNumber:
      if (!s.given(kTarget)) return Step::kNext;
      // Function 1 stores the constant kEngineNumberValue.
      return vm::next_or_error(store_number(in, kTarget, kEngineNumberValue));
    case kCommentDialog:
      if (services == nullptr) return Step::kNext;
      return comment_dialog(in, *services, std::move(source));
    case kConfirmedComment:
      if (!s.given(kTarget)) return Step::kNext;
      return vm::next_or_error(
          store_text(in, kTarget, services != nullptr ? services->confirmed_comment : ""));
    case kPluginCall:
    case kPluginNotice:
    default:
      return Step::kNext;
  }
}

void install_system_commands(vm::Interpreter& in) {
  in.set_handler(qbn::kSlotClipboardSet, cmd_clipboard_set);
  in.set_handler(qbn::kSlotClipboardGet, cmd_clipboard_get);
  in.set_handler(qbn::kSlotCsvRead, cmd_csv_read);
  in.set_handler(qbn::kSlotMessageBox, cmd_message_box);
  in.set_handler(qbn::kSlotFileOp, cmd_file_op);
  in.set_handler(qbn::kSlotFileQuery, cmd_file_query);
  in.set_handler(qbn::kSlotRegistryRead, cmd_registry_read);
  in.set_handler(qbn::kSlotSystemFunction, cmd_system_function);
}

}  // namespace mireta::commands
