// MATH (real functions, random integers, CRC-32) and VIEW_CALC (the fixed
// coordinate formula over an integer and a real parameter array).
#include <zlib.h>

#include <cmath>

#include "vm/commands_mathtext.h"
#include "vm/interpreter.h"

namespace mireta::vm {
namespace {

// Keyword slot indexes of MATH. RESULT names the target variable, A and B hold the operands, and
// TEXT holds the CRC input. Every index from 4 up is a selector: whichever selector is given picks
// the operation.
enum MathKeyword : std::size_t {
  kResult = 0,
  kA = 1,
  kB = 2,
  kText = 3,
  kSin = 4,
  kAsin = 5,
  kSinh = 6,
  kCos = 7,
  kAcos = 8,
  kCosh = 9,
  kTan = 10,
  kAtan = 11,
  kAtan2 = 12,
  kTanh = 13,
  kValue = 14,
  kAbs = 15,
  kExp = 16,
  kLog = 17,
  kLog10 = 18,
  kPow = 19,
  kRandom = 20,
  kCrc = 21,
};

// The selectors in the order in which the first one present decides.
constexpr std::size_t kSelectorOrder[] = {kSin,  kCos,  kTan,   kAsin,  kAcos,   kSinh,
                                          kCosh, kTanh, kAtan,  kAtan2, kValue,  kAbs,
                                          kExp,  kLog,  kLog10, kPow,   kRandom, kCrc};

// Maps a one-operand selector to its <cmath> function. Every other selector falls to the default
// and gets its operand back unchanged, so VALUE stores A, evaluated as a real. ATAN2 and POW never
// get here, because real_result handles them before calling this.
double unary(std::size_t selector, double a) {
  switch (selector) {
    case kSin:
      return std::sin(a);
    case kCos:
      return std::cos(a);
    case kTan:
      return std::tan(a);
    case kAsin:
      return std::asin(a);
    case kAcos:
      return std::acos(a);
    case kSinh:
      return std::sinh(a);
    case kCosh:
      return std::cosh(a);
    case kTanh:
      return std::tanh(a);
    case kAtan:
      return std::atan(a);
    case kAbs:
      return std::fabs(a);
    case kExp:
      return std::exp(a);
    case kLog:
      return std::log(a);
    case kLog10:
      return std::log10(a);
    default:
      return a;
  }
}

// low + (r mod (high - low + 1)) in unsigned 64-bit arithmetic; a span of all
// 2^64 integers takes r itself.
std::int64_t random_between(std::int64_t a, std::int64_t b, std::uint32_t r) {
  // The swap makes the order of A and B irrelevant: A=10, B=3 draws from 3..10 just as A=3, B=10
  // does.
  if (b < a) std::swap(a, b);
  // Example: a=3, b=10 gives span 8, so the offset r % 8 falls in 0..7 and the result in 3..10.
  // For a=INT64_MIN, b=INT64_MAX the unsigned difference is 2^64-1, and the +1 wraps span to 0.
  const std::uint64_t span = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a) + 1;
  // A span of 0 means every 64-bit integer is allowed, and r % 0 would be undefined, so r is used
  // as it is. Because r is 32-bit, the offset then stays below 2^32.
  const std::uint64_t offset = span == 0 ? r : r % span;
  // The sum is formed unsigned so no signed overflow happens. The true result lies between a and
  // b, so converting it back gives that signed value.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + offset);
}

// An unevaluated keyword expression: its raw bytes and the kind tag that the Evaluator needs in
// order to read them.
struct Operand {
  ExpressionBytes raw;
  std::uint8_t kind;
};

Operand operand(const ValueSlots& s, std::size_t k) {
  return {s.keyword(k).raw, s.keyword(k).kind};
}

// The result of a selector that stores a real.
std::optional<double> real_result(Interpreter& in, std::size_t selector) {
  // Evaluates A, then for ATAN2 and POW also B. An evaluator failure returns nullopt, and cmd_math
  // turns that into Step::kError. B is known to be present because cmd_math checks
  // needs_missing_operand first.
  const ValueSlots& s = in.slots();
  Evaluator& ev = in.evaluator();
  const Operand a = operand(s, kA);
  // SIN and COS read A through always_real, which ignores A's kind. Every other selector reads A
  // through real with its kind.
  const bool always_real = selector == kSin || selector == kCos;
  const double x = always_real ? ev.always_real(a.raw) : ev.real(a.raw, a.kind);
  if (!ev.succeeded()) return std::nullopt;
  if (selector != kAtan2 && selector != kPow) return unary(selector, x);
  const Operand b = operand(s, kB);
  const double y = ev.real(b.raw, b.kind);
  if (!ev.succeeded()) return std::nullopt;
  // A is the first argument of atan2 and the base of pow: A=1, B=1 gives atan2(1,1) = π/4, and
  // A=2, B=10 gives 1024.
  return selector == kAtan2 ? std::atan2(x, y) : std::pow(x, y);
}

// RANDOM evaluates A and B as integers and draws between them. CRC never uses the evaluator.
std::optional<std::int64_t> integer_result(Interpreter& in, std::size_t selector) {
  const ValueSlots& s = in.slots();
  if (selector == kCrc) {
    const std::string_view text = s.text(kText);
    // The CRC covers the text only up to its first NUL. When the text has none, find returns npos
    // and substr keeps the whole text.
    const std::string_view upto_nul = text.substr(0, text.find('\0'));
    // crc32 with a null buffer returns the starting CRC value that zlib expects before the data.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(upto_nul.data()),
                static_cast<uInt>(upto_nul.size()));
    // The mask keeps 32 bits, because uLong can be wider than 32 bits.
    return static_cast<std::int64_t>(crc & 0xFFFFFFFFu);
  }
  Evaluator& ev = in.evaluator();
  const Operand a = operand(s, kA);
  const std::int64_t low = ev.integer(a.raw, a.kind);
  if (!ev.succeeded()) return std::nullopt;
  const Operand b = operand(s, kB);
  const std::int64_t high = ev.integer(b.raw, b.kind);
  if (!ev.succeeded()) return std::nullopt;
  // One draw from the interpreter's generator, cut to its low 32 bits, becomes r in
  // random_between.
  return random_between(low, high, static_cast<std::uint32_t>(in.random()()));
}

// Returns true when the chosen selector lacks a required keyword: B for ATAN2, POW and RANDOM,
// TEXT for CRC. cmd_math then finishes without storing anything and without an error. A is never
// checked here.
bool needs_missing_operand(const ValueSlots& s, std::size_t selector) {
  if (selector == kAtan2 || selector == kPow || selector == kRandom) return !s.given(kB);
  if (selector == kCrc) return !s.given(kText);
  return false;
}

}  // namespace

// Without RESULT the command does nothing. Otherwise the first given selector in kSelectorOrder
// decides; for example, with both COS and SIN given, SIN wins. RANDOM and CRC store an integer,
// every other selector stores a real. When no selector is given, the target stays unchanged.
Step cmd_math(Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& s = in.slots();
  if (!s.given(kResult)) return Step::kNext;
  const VariableReference target = s.reference(kResult);
  for (std::size_t selector : kSelectorOrder) {
    if (!s.given(selector)) continue;
    if (needs_missing_operand(s, selector)) return Step::kNext;
    VariableStore& vars = in.variables();
    if (selector == kRandom || selector == kCrc) {
      auto value = integer_result(in, selector);
      if (!value) return Step::kError;
      return next_or_error(vars.set_integer(target.variable, target.element, *value));
    }
    auto value = real_result(in, selector);
    if (!value) return Step::kError;
    return next_or_error(vars.set_real(target.variable, target.element, *value));
  }
  return Step::kNext;
}

namespace {

namespace view_calc {
// Keyword 0 names the integer parameter array. Keyword 1 names the real parameter array, which
// also receives the four results.
enum Keyword : std::size_t { kIntParams = 0, kRealParams = 1 };
}

// VIEW_CALC's inputs: elements beyond an array read as 0.
struct ViewInputs {
  // Fixed sizes: 8 integer inputs and 31 real inputs. The real results go right after these, at
  // elements 31..34.
  std::array<std::int64_t, 8> i{};  // I[0..7]
  std::array<double, 31> r{};       // R[0..30]
};

// Only the variable numbers of the two references are used; their element parts are ignored. Reals
// start at index 3 because view_results reads nothing below R[3], so R[0..2] stay 0.
ViewInputs read_view_inputs(VariableStore& vars, std::uint32_t iv, std::uint32_t rv) {
  ViewInputs in;
  for (std::size_t k = 0; k < in.i.size(); ++k) in.i[k] = vars.get_integer(iv, k);
  for (std::size_t k = 3; k < in.r.size(); ++k) in.r[k] = vars.get_real(rv, k);
  return in;
}

// When I[7] is nonzero the results are plain: the two coordinates are R[13] - R[18]*R[16]/100 and
// R[14] - R[19]*R[17]/100, and the last two results are R[16] and R[17]. Example: R13=200, R18=50,
// R16=40 gives 200 - 20 = 180.
std::array<double, 4> view_results(const ViewInputs& v) {
  const auto& I = v.i;
  const auto& R = v.r;
  if (I[7] != 0) return {R[13] - R[18] * R[16] / 100, R[14] - R[19] * R[17] / 100, R[16], R[17]};
  const double a = R[20] / 100, b = R[21] / 100;
  // Each scale factor is 2 raised to (sum)/100: a sum of 100 doubles everything it multiplies, and
  // a sum of -100 halves it.
  const double p1 = std::pow(2.0, (R[27] - R[8] + R[30] + R[5]) / 100);
  // The case4 branch only applies when I[1] differs from I[2]. It swaps R[24] for R[15] in p2 and
  // adds the R[22..26] terms below.
  const bool case4 = I[1] != I[2] && I[4] != 0;
  const double p2 = std::pow(2.0, (R[27] - (case4 ? R[24] : R[15]) + R[30] + R[5]) / 100);
  const double x0 =
      static_cast<double>(I[5]) / 2 + R[11] * a + (R[6] - R[9] - a * (R[3] + R[28])) * p1;
  const double y0 =
      static_cast<double>(I[6]) / 2 + R[12] * b + (R[7] - R[10] - b * (R[4] + R[29])) * p1;
  // Example: R16=40, R18=50, p2=1 gives (100-40)*50/100 = 30.
  const double xc = (100 - R[16]) * R[18] * p2 / 100;
  const double yc = (100 - R[17]) * R[19] * p2 / 100;
  std::array<double, 4> out{x0 + xc, y0 + yc, R[16] * p2, R[17] * p2};
  // When I[1] equals I[2] the result is the base form. Otherwise both coordinates are rebuilt with
  // the R[9]/R[10] and R[13]/R[14] terms.
  if (I[1] == I[2]) return out;
  if (case4) {
    out[0] = x0 + R[9] * p1 + ((R[13] + R[22]) * a - R[18] - R[25]) * p2 + xc;
    out[1] = y0 + R[10] * p1 + ((R[14] + R[23]) * b - R[19] - R[26]) * p2 + yc;
  } else {
    out[0] = x0 + R[9] * p1 + (R[13] * a - R[18]) * p2 + xc;
    out[1] = y0 + R[10] * p1 + (R[14] * b - R[19]) * p2 + yc;
  }
  return out;
}

}  // namespace

// Needs both array keywords; if either is missing, the command does nothing. Reads the 39 inputs,
// computes the four results and writes them to the real array.
Step cmd_view_calc(Interpreter& in) {
  using namespace view_calc;
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& s = in.slots();
  if (!s.given(kIntParams) || !s.given(kRealParams)) return Step::kNext;
  VariableStore& vars = in.variables();
  const std::uint32_t rv = s.reference(kRealParams).variable;
  const std::array<double, 4> out =
      view_results(read_view_inputs(vars, s.reference(kIntParams).variable, rv));
  for (std::size_t k = 0; k < out.size(); ++k)
    if (!vars.set_real(rv, 31 + k, out[k])) return Step::kError;
  return Step::kNext;
}

}  // namespace mireta::vm
