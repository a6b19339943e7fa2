/*
 * Runs each measured conversion on a corpus input and checks what it gives against the value the
 * lab already holds. LabTexts lays each input out once, and the same bytes then serve the
 * run-time's string handle and the C and C++ parsers. Applies decides which pairs of subject and
 * input have a checkable result; CheckInput then judges a parser's value and CheckNumber a
 * formatter's text. Both go through the Call functions where there is one, except that NumToText
 * is checked on its own stack because its bytes are needed. A deliberate error of one can be
 * switched on to prove that the checks notice.
 */
#include "subjects.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <fast_float/fast_float.h>

#include "convert/counted_text.h"
#include "convert/vorn.h"
#include "runtime/kept_call.h"
#include "runtime/num_to_text.h"
#include "runtime/val.h"
#include "runtime/x87.h"

namespace {

// Empty in normal use. While it names a subject, both checks add 1 to that subject's result or to
// the number it formats; the Call functions themselves stay untouched.
std::optional<SubjectId> gBroken;

bool Broken(SubjectId id) {
    return gBroken && *gBroken == id;
}

} // namespace

void BreakSubjectForTest(std::optional<SubjectId> id) {
    gBroken = id;
}

// The list is built on the first call and lives until the program ends, so a pointer from
// FindSubject stays good. The last field separates the formatters from the parsers.
const std::vector<Subject>& AllSubjects() {
    static const std::vector<Subject> subjects = {
        {SubjectId::kVal, "VAL", false},
        {SubjectId::kValInt32, "VAL->int32", false},
        {SubjectId::kVall, "VALL", false},
        {SubjectId::kValf, "VALF", false},
        {SubjectId::kVal64, "VAL64", false},
        {SubjectId::kVorn, "Vorn", false},
        {SubjectId::kFromCharsInt32, "from_chars<int32>", false},
        {SubjectId::kStrtol, "strtol", false},
        {SubjectId::kFromCharsDouble, "from_chars<double>", false},
        {SubjectId::kStrtod, "strtod", false},
        {SubjectId::kStrtold, "strtold", false},
        {SubjectId::kFastFloat, "fast_float", false},
        {SubjectId::kNumToText, "NumToText", true},
        {SubjectId::kSnprintf, "snprintf(%.15Lg)", true},
        {SubjectId::kToChars, "to_chars<long double>", true},
    };
    return subjects;
}

// The name must match exactly, case and punctuation included, as in "VAL->int32". An unknown name
// gives nullptr, which the caller has to test.
const Subject* FindSubject(std::string_view name) {
    for (const Subject& s : AllSubjects()) {
        if (name == s.name) return &s;
    }
    return nullptr;
}

LabTexts::LabTexts(const std::vector<Input>& inputs) {
    storage_.reserve(inputs.size());
    texts_.reserve(inputs.size());
    for (const Input& in : inputs) {
        // The bytes of the block double as the zero-terminated text.
        std::vector<std::uint32_t>& block = storage_.emplace_back(TextBlockWords(in.text.size()));
        const char* bytes = LayOutTextBlock(block.data(), in.text);
        // An empty text gets the handle 0 rather than a pointer to an empty block, while begin and
        // end still point into the block and are equal, so the C parsers have a terminator to
        // read.
        texts_.push_back(
            LabText{DynString{in.text.empty() ? 0 : reinterpret_cast<HandleWord>(bytes)}, bytes,
                    bytes + in.text.size()});
    }
}

// ---- the calls ----

// The text goes through one stack that lives as long as the lab, as the benchmark's texts go
// through BenchMain's: every call leaves it empty again.
TempStack& CallStack() {
    static TempStack stack{};
    return stack;
}

VALBENCH_KEPT_CALL long double CallVal(const LabText& t) {
    TempStack& stack = CallStack();
    PushBorrowed(stack, t.text);
    return VAL(stack);
}

// The rounding to an integer is part of the call, so a timing of this subject covers the parse and
// the store together.
VALBENCH_KEPT_CALL std::int32_t CallValInt32(const LabText& t) {
    TempStack& stack = CallStack();
    PushBorrowed(stack, t.text);
    return x87::StoreRoundedInt32(VAL(stack));
}

// On text that is no number or is out of range, from_chars leaves v alone, so the result is 0 and
// looks like a parsed zero. The error code is dropped here; the comparison in CheckInput is what
// finds a failure.
VALBENCH_KEPT_CALL std::int32_t CallFromCharsInt32(const LabText& t) {
    std::int32_t v = 0;
    std::from_chars(t.begin, t.end, v);
    return v;
}

VALBENCH_KEPT_CALL long CallStrtol(const LabText& t) {
    return std::strtol(t.begin, nullptr, 10);
}

VALBENCH_KEPT_CALL double CallFromCharsDouble(const LabText& t) {
    double v = 0;
    std::from_chars(t.begin, t.end, v);
    return v;
}

VALBENCH_KEPT_CALL double CallStrtod(const LabText& t) {
    return std::strtod(t.begin, nullptr);
}

VALBENCH_KEPT_CALL long double CallStrtold(const LabText& t) {
    return std::strtold(t.begin, nullptr);
}

VALBENCH_KEPT_CALL double CallFastFloat(const LabText& t) {
    double v = 0;
    fast_float::from_chars(t.begin, t.end, v);
    return v;
}

// The 15 digits match the precision given to snprintf and to_chars below, so the three formatters
// do the same amount of work.
VALBENCH_KEPT_CALL std::int32_t CallNumToText(long double number) {
    TempStack& stack = CallStack();
    NumToText(stack, number, 15, kKeepBlank);
    const std::int32_t length = TextLength(stack); // pops and releases the result
    return length;
}

// The longest text is a negative number with 15 digits and a four-digit exponent, such as
// -1.23456789012345e-4932: 23 characters and the zero, within the 32 bytes.
VALBENCH_KEPT_CALL std::int32_t CallSnprintf(long double number, char* buffer) {
    return std::snprintf(buffer, 32, "%.15Lg", number);
}

VALBENCH_KEPT_CALL std::int32_t CallToChars(long double number, char* buffer) {
    // to_chars writes no terminator, so the limit of 31 keeps one byte free for it. Even if the
    // text did not fit, r.ptr would be buffer + 31 and the zero would still land inside the 32
    // bytes.
    const auto r = std::to_chars(buffer, buffer + 31, number, std::chars_format::general, 15);
    *r.ptr = '\0';
    return static_cast<std::int32_t>(r.ptr - buffer);
}

// ---- what each subject must give ----

bool Applies(SubjectId id, const Input& in) {
    const bool integer = in.kind == InputKind::kInteger;
    switch (id) {
    case SubjectId::kVal:
        return in.kind != InputKind::kOther;
    case SubjectId::kValInt32:
        // The result is compared without tolerance, so an inexact lab value will not do: close to
        // a half it could round to the neighbouring integer.
        return in.kind != InputKind::kOther && in.exact;
    case SubjectId::kVall:
    case SubjectId::kVal64:
    case SubjectId::kVorn:
    case SubjectId::kFromCharsInt32:
    case SubjectId::kStrtol:
        return integer;
    case SubjectId::kValf: // exact for every integer below 2^24: no digit step rounds
        return integer && std::llabs(in.integer) < (1 << 24);
    case SubjectId::kFromCharsDouble:
    case SubjectId::kStrtod:
    case SubjectId::kStrtold:
    case SubjectId::kFastFloat:
        return integer || in.kind == InputKind::kDecimal;
    case SubjectId::kNumToText:
    case SubjectId::kSnprintf:
    case SubjectId::kToChars:
        // Formatters read no text; CheckNumber is their check.
        return false;
    }
    return false;
}

namespace {

template <class T>
std::string Describe(T value) {
    // 21 significant digits tell any two neighbouring 80-bit long doubles apart, so a mismatch in
    // the last bit shows in the message. Integers and floats are widened first, so one format
    // serves them all.
    char text[64];
    std::snprintf(text, sizeof text, "%.21Lg", static_cast<long double>(value));
    return text;
}

// Equal, or within `ulps` units in the last place of T when the lab's value is not exact.
template <class T>
bool Near(T got, const Input& in, int ulps) {
    // The lab's value is first rounded to T, so a double parser is held to the nearest double and
    // not to digits it cannot store. An exact input must match fully, and the sign bits are
    // compared because 0 == -0 would let a lost minus pass.
    const T due = static_cast<T>(in.value);
    if (in.exact) return got == due && std::signbit(got) == std::signbit(due);
    // The unit is the gap from |due| to the next larger T: 2^-52 for a double due of 1. A NaN
    // result fails, since its comparison is false.
    const T unit = std::nextafter(std::fabs(due), static_cast<T>(INFINITY)) - std::fabs(due);
    return std::fabs(got - due) <= ulps * unit;
}

// Sets why only on a mismatch and hands ok back, so each case can return it directly. The due
// value is printed unrounded: for VAL->int32 on 2.5 the message says 2.5, not the integer it was
// compared with.
template <class T>
bool Report(T got, const Input& in, bool ok, std::string& why) {
    if (!ok) why = "gave " + Describe(got) + ", due " + Describe(in.value);
    return ok;
}

} // namespace

// Call it only where Applies says yes: the integer subjects are compared with in.integer, which is
// the due value only for inputs of the integer kind.
bool CheckInput(SubjectId id, const Input& in, const LabText& t, std::string& why) {
    const int wrong = Broken(id) ? 1 : 0;
    switch (id) {
    case SubjectId::kVal: {
        const long double v = CallVal(t) + wrong;
        return Report(v, in, Near(v, in, 4), why);
    }
    case SubjectId::kValInt32: {
        const std::int32_t v = CallValInt32(t) + wrong;
        // Both sides go through the same rounding, so the check holds whatever rule
        // StoreRoundedInt32 follows for halves.
        return Report(v, in, v == x87::StoreRoundedInt32(in.value), why);
    }
    case SubjectId::kVall: {
        const std::int32_t v = VALL(t.text) + wrong;
        return Report(v, in, v == in.integer, why);
    }
    case SubjectId::kValf: {
        const float v = VALF(t.text) + static_cast<float>(wrong);
        return Report(v, in, v == static_cast<float>(in.integer), why);
    }
    case SubjectId::kVal64: {
        const std::int64_t v = VAL64(t.text) + wrong;
        return Report(v, in, v == in.integer, why);
    }
    case SubjectId::kVorn: {
        const std::int32_t v = Vorn(t.begin) + wrong;
        return Report(v, in, v == in.integer, why);
    }
    case SubjectId::kFromCharsInt32: {
        const std::int32_t v = CallFromCharsInt32(t) + wrong;
        return Report(v, in, v == in.integer, why);
    }
    case SubjectId::kStrtol: {
        const long v = CallStrtol(t) + wrong;
        return Report(v, in, v == in.integer, why);
    }
    case SubjectId::kFromCharsDouble: {
        const double v = CallFromCharsDouble(t) + wrong;
        return Report(v, in, Near(v, in, 1), why);
    }
    case SubjectId::kStrtod: {
        const double v = CallStrtod(t) + wrong;
        return Report(v, in, Near(v, in, 1), why);
    }
    case SubjectId::kStrtold: {
        const long double v = CallStrtold(t) + wrong;
        return Report(v, in, Near(v, in, 4), why);
    }
    case SubjectId::kFastFloat: {
        const double v = CallFastFloat(t) + wrong;
        return Report(v, in, Near(v, in, 1), why);
    }
    case SubjectId::kNumToText:
    case SubjectId::kSnprintf:
    case SubjectId::kToChars:
        break;
    }
    why = "not a parsing subject";
    return false;
}

// The number must be whole and below 10^15 in size. With 15 significant digits 999999999999999 is
// written in full, but 10^15 comes out as 1e+15 from snprintf and would not match the digits of
// to_string.
bool CheckNumber(SubjectId id, long double number, std::string& why) {
    const long long whole = static_cast<long long>(number);
    std::string due = std::to_string(whole);
    std::string got;
    char buffer[32];
    switch (id) {
    case SubjectId::kNumToText: {
        TempStack stack{};
        NumToText(stack, number + (Broken(id) ? 1 : 0), 15, kKeepBlank);
        // The bytes are copied into got before PopRelease gives the text up; the other order would
        // read a released string.
        got = TextBytes(TopWord(stack));
        PopRelease(stack);
        // NumToText is due to keep a blank where a minus would stand: " 42" for 42, but "-42" for
        // -42. The two library formatters write no such blank.
        if (whole >= 0) due = " " + due;
        break;
    }
    case SubjectId::kSnprintf:
        CallSnprintf(number + (Broken(id) ? 1 : 0), buffer);
        got = buffer;
        break;
    case SubjectId::kToChars:
        CallToChars(number + (Broken(id) ? 1 : 0), buffer);
        got = buffer;
        break;
    default:
        why = "not a formatting subject";
        return false;
    }
    if (got != due) why = "wrote \"" + got + "\", due \"" + due + "\"";
    return got == due;
}
