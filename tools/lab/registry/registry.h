// Every subject the lab knows, in one table: its name, its family, whether it reads or writes,
// where it builds, which inputs it takes, how its answers are checked, and the timed call. A
// row names its call once; the check, the careful measurement and the plain run of a block are
// made from it. Adding a peer is one row here and its call function (declared in calls_*.h);
// the lists, the plan, the goals and the reports read this table.
//
// `S` is the services type of the measurement: the real counter in the tool, a scripted one in
// the tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "bench/keep.h"
#include "bench/timing.h"
#include "calls.h"
#include "runtime/x87.h"
#include "valbench/valbench.h"

namespace lab {

enum class Family { kInteger, kDecimal, kFormatting, kCall };
enum class Direction { kReads, kWrites }; // texts to numbers, or numbers to texts

const char* FamilyName(Family family);

// What one cell of the run times over: the texts of its inputs (reading subjects) or the
// numbers (writing subjects).
// A block runs the inputs `passes` times over: enough calls that one step of the counter is a
// small part of the block's time.
//
// A hot cell runs its inputs in their order, pass after pass: one text a hundred times, or a
// few of one length. A branch predictor learns such a block, which is what a program that reads
// the same text in a loop gets. A cold cell (a corpus) instead walks its inputs in a new order
// each trial, from a start and a stride drawn from `orderSeed`: over 16,384 texts no predictor
// holds the sequence, which is what a program reading a file or a stream gets.
struct CellData {
    const std::vector<LabText>* texts;
    const std::vector<long double>* numbers;
    std::size_t passes = 1;
    bool cold = false;
    std::uint64_t orderSeed = 0;
    std::size_t Inputs() const { return texts ? texts->size() : numbers->size(); }
    std::size_t Calls() const { return Inputs() * passes; }
};

// A round measures every cell kVisits times, spread over the round, and keeps the smallest of
// its visits: on a shared VM a subject runs for milliseconds at a time at one of a few speeds,
// which its baseline does not share, and visits spread over a round find the fastest where one
// long measurement sits in whichever speed it met (docs/lab.md, "Why five visits", has the
// figures).
inline constexpr int kVisits = 5;

// A round's trials of a cold block: each is thousands of calls long, so fewer trials find its
// minimum.
inline constexpr std::int32_t kColdTrials = 10;

// One trial's walk: every index below `count` once, from `start` by `stride` (coprime to
// count) modulo count.
struct Walk {
    std::size_t start;
    std::size_t stride;
};
std::vector<Walk> Walks(std::size_t count, std::uint64_t seed, int trials);

// Calls per timed block at the least. A time-stamp counter that advances in coarse steps (as
// under some hypervisors) would otherwise put a step of a few percent into every reading of a
// short block, and a run's figures would sit a whole step from the next run's (docs/lab.md,
// "The counter's step").
inline constexpr std::size_t kMinBlockCalls = 500;
inline std::size_t PassesFor(std::size_t inputs) {
    return inputs == 0 ? 1 : (kMinBlockCalls + inputs - 1) / inputs;
}

struct Subject {
    const char* name; // a rows:: name object: the subject's identity
    Family family;
    Direction direction;
    const char* platforms; // where it builds: "Linux, Windows" or "Linux"
    bool ours;             // one of the run-time's conversions, not a peer
    bool (*applies)(const Input&);
    // Runs the subject once on the input and says whether its answer is right; `why` says what
    // it gave and what was due. Writing subjects take `in.value` as the number to write.
    bool (*check)(const Input& in, const LabText& text, std::string& why);
    // One careful measurement of the whole block, one visit's: the smallest of its trials less an
    // empty one, in ticks.
    valbench::CycleCount (*measure)(const CellData&);
    // The block once, plainly, as a trial of `measure` runs it: for the core's counters and
    // for the simulator.
    void (*run)(const CellData&);
};

// A round's trials of a hot block, kLabTrials / kVisits a visit.
inline constexpr std::int32_t kLabTrials = 100;
// A visit to a hot block stops after kLongBlockBudget.trials trials once they have taken
// kLongBlockBudget.ticks: short blocks keep every trial, the formatting peers' long ones get the
// fewest, which leaves a run more rounds (docs/lab.md, "How a run goes").
inline constexpr valbench::TrialBudget kLongBlockBudget{4, 800000};

// A test hook: the named subject's check sees its answer off by one, to show that a wrong
// answer is caught before timing. Empty: none.
void BreakSubjectForTest(const std::string& name);
bool SubjectBrokenForTest(const char* name);

namespace rows {

// Calls `call(input)` on every input once, in the walk's order.
template <class T, class F>
inline void WalkInputs(const std::vector<T>& inputs, Walk w, F call) {
    const std::size_t n = inputs.size();
    const T* first = inputs.data();
    std::size_t i = w.start;
    for (std::size_t k = 0; k < n; ++k) {
        call(first[i]);
        i += w.stride;
        if (i >= n) i -= n;
    }
}

// One visit's careful measurement of a cell's block, `call` on each input: a hot block runs
// the inputs in their order `passes` times over, the smallest of kLabTrials / kVisits trials or of
// those that fit kLongBlockBudget; a cold block walks them in a new order each pass of each
// trial, the smallest of kColdTrials / kVisits.
// `start`, when given, runs first in every block (the API rows' clearing of the x87 flags).
template <class S, class T, class F>
valbench::CycleCount MeasureBlock(const std::vector<T>& inputs, const CellData& d, F call,
                                  void (*start)() = nullptr) {
    constexpr std::int32_t kColdVisitTrials = kColdTrials / kVisits;
    const std::size_t passes = d.passes;
    if (d.cold) {
        const std::vector<Walk> walks =
            Walks(inputs.size(), d.orderSeed, kColdVisitTrials * static_cast<int>(passes));
        std::size_t next = 0;
        return valbench::MeasureMinCycles<S, kColdVisitTrials>([&] {
            if (start != nullptr) start();
            for (std::size_t p = 0; p < passes; ++p) {
                WalkInputs(inputs, walks[next++ % walks.size()], call);
            }
        });
    }
    return valbench::MeasureMinCycles<S, kLabTrials / kVisits>(
        [&] {
            if (start != nullptr) start();
            for (std::size_t p = 0; p < passes; ++p) {
                for (const T& in : inputs) call(in);
            }
        },
        kLongBlockBudget);
}

// The block once, plainly, as one trial of MeasureBlock runs it: a cold block in walks drawn
// from `orderSeed`, one a pass.
template <class T, class F>
void RunBlock(const std::vector<T>& inputs, const CellData& d, F call) {
    const std::size_t passes = d.passes;
    if (d.cold) {
        const std::vector<Walk> walks = Walks(inputs.size(), d.orderSeed, static_cast<int>(passes));
        for (std::size_t p = 0; p < passes; ++p) WalkInputs(inputs, walks[p % walks.size()], call);
        return;
    }
    for (std::size_t p = 0; p < passes; ++p) {
        for (const T& in : inputs) call(in);
    }
}

template <class S, auto Call>
valbench::CycleCount MeasureReading(const CellData& d) {
    return MeasureBlock<S>(*d.texts, d, [](const LabText& t) { valbench::KeepValue(Call(t)); });
}

// The public API's rows: the caller's x87 flags cleared at the start of every block, as a
// program whose own arithmetic raised nothing has them (a program that keeps the long double it
// gets). The lab's own work between blocks leaves the inexact flag set, and a caller with a flag
// already set never pays for clearing the library's (a call that raised one over clean flags
// clears it with FNCLEX; over pending ones only the flag itself is left; docs/lab.md, "The
// library's rows", has the cost). The clearing is inside the timed block, once for its
// kMinBlockCalls calls or more.
template <class S, auto Call>
valbench::CycleCount MeasureReadingCleanFlags(const CellData& d) {
    return MeasureBlock<S>(
        *d.texts, d, [](const LabText& t) { valbench::KeepValue(Call(t)); },
        &valbench::x87::ClearExceptionFlags);
}

template <auto Call>
void RunReading(const CellData& d) {
    RunBlock(*d.texts, d, [](const LabText& t) { valbench::KeepValue(Call(t)); });
}

template <class S, auto Call>
valbench::CycleCount MeasureWriting(const CellData& d) {
    char buffer[64];
    return MeasureBlock<S>(*d.numbers, d,
                           [&](long double n) { valbench::KeepValue(Call(n, buffer)); });
}

template <class S, auto Call>
valbench::CycleCount MeasureWritingCleanFlags(const CellData& d) {
    char buffer[64];
    return MeasureBlock<S>(
        *d.numbers, d, [&](long double n) { valbench::KeepValue(Call(n, buffer)); },
        &valbench::x87::ClearExceptionFlags);
}

// The columns valbench::val_many reads in a block: a hot block's texts in their order `passes`
// times over as one column; a cold block's as one column a walk, `walks` walks drawn from
// `orderSeed` as a cold block draws them. Laid out before any timing.
inline std::vector<std::vector<std::string_view>> ValManyColumns(const CellData& d, int walks) {
    const std::vector<LabText>& texts = *d.texts;
    auto view = [](const LabText& t) {
        return std::string_view(t.begin, static_cast<std::size_t>(t.end - t.begin));
    };
    std::vector<std::vector<std::string_view>> columns;
    if (d.cold) {
        for (const Walk& w : Walks(texts.size(), d.orderSeed, walks)) {
            std::vector<std::string_view>& column = columns.emplace_back();
            WalkInputs(texts, w, [&](const LabText& t) { column.push_back(view(t)); });
        }
    } else {
        std::vector<std::string_view>& column = columns.emplace_back();
        for (std::size_t p = 0; p < d.passes; ++p) {
            for (const LabText& t : texts) column.push_back(view(t));
        }
    }
    return columns;
}

// valbench::val_many on the block's texts as one column (ValManyColumns), a cold block's in each
// trial's walks. Its figure per call is per text. The caller's flags are cleared first, as for
// valbench::val.
template <class S>
valbench::CycleCount MeasureValMany(const CellData& d) {
    constexpr std::int32_t kColdVisitTrials = kColdTrials / kVisits;
    const std::vector<std::vector<std::string_view>> columns =
        ValManyColumns(d, kColdVisitTrials * static_cast<int>(d.passes));
    std::vector<long double> values(columns.front().size());
    std::size_t next = 0;
    auto block = [&] {
        valbench::x87::ClearExceptionFlags();
        for (std::size_t p = 0; p < (d.cold ? d.passes : 1); ++p) {
            const std::vector<std::string_view>& column = columns[next++ % columns.size()];
            valbench::val_many(column.data(), column.size(), values.data());
        }
    };
    return d.cold ? valbench::MeasureMinCycles<S, kColdVisitTrials>(block)
                  : valbench::MeasureMinCycles<S, kLabTrials / kVisits>(block, kLongBlockBudget);
}

// The block once, plainly, as one trial of MeasureValMany runs it: a cold block in walks, one a
// pass, where an in-order pass would count the warm caches of another block.
inline void RunValMany(const CellData& d) {
    const std::vector<std::vector<std::string_view>> columns =
        ValManyColumns(d, static_cast<int>(d.passes));
    std::vector<long double> values(columns.front().size());
    for (const std::vector<std::string_view>& column : columns) {
        valbench::val_many(column.data(), column.size(), values.data());
    }
}

template <auto Call>
void RunWriting(const CellData& d) {
    char buffer[64];
    RunBlock(*d.numbers, d, [&](long double n) { valbench::KeepValue(Call(n, buffer)); });
}

// ---- which inputs a subject reads ----
bool Integer32(const Input& in);    // decimal digits in the signed 32-bit range
bool Integer24(const Input& in);    // the same below 2^24, where valbench::VALF is exact
bool Number(const Input& in);       // integers and decimals
bool ValText(const Input& in);      // everything valbench::VAL reads: numbers and radix forms
bool ValWholeText(const Input& in); // the same whose value is a whole number
bool AnyNumber(const Input& in);    // writing subjects: every number
bool AnyText(const Input& in);      // the empty reader: every text

// ---- checks ----
std::string Describe(long double value);

// The value a reader of T is due on the input, rounded once from the exact value, and whether
// that rounding was exact. `value18`: of the first 18 significant digits (VAL's read).
template <class T>
T DueValue(const Input& in, bool value18, bool& exact) {
    if constexpr (sizeof(T) == sizeof(double)) {
        exact = in.exactDouble;
        return in.valueDouble;
    } else {
        exact = value18 ? in.exact18 : in.exact;
        return value18 ? in.value18 : in.value;
    }
}

// Right: bit for bit the due value where it is the text's exact value or an infinity (an
// overflow is a right answer), and otherwise within `ulps` units in the last place of it.
template <class T>
bool Near(T got, T due, bool exact, int ulps) {
    // "Out of range" (kNoValue) is right where the value is: beyond the largest, or a nonzero
    // value below half the least.
    if (std::isnan(got)) return std::isinf(due) || (due == 0 && !exact);
    if (exact || std::isinf(due)) {
        return got == due && std::signbit(got) == std::signbit(due);
    }
    if (!std::isfinite(got)) return false;
    const T size = std::fabs(due);
    T unit = std::nextafter(size, std::numeric_limits<T>::infinity()) - size;
    if (std::isinf(unit)) unit = size - std::nextafter(size, T(0)); // next to the largest
    return std::fabs(got - due) <= static_cast<T>(ulps) * unit;
}

inline constexpr const char* kEverywhere = "Linux, Windows";
inline constexpr const char* kLinuxOnly = "Linux";

// A broken subject for the tests: its answer off by one (and nothing else touched: adding a zero
// would turn -0 into +0).
template <const char* Name, class T>
T Broken(T got) {
    return SubjectBrokenForTest(Name) ? got + 1 : got;
}

// How a row's answers are checked: a policy whose Check<Name, Call> runs the call once on an
// input and says whether its answer is right.

// `Value18`: VAL's read of the first 18 digits; `ExactWhenExact`: a reader that rounds once
// gives a value it can hold exactly as it is.
template <class T, int Ulps, bool Value18 = false, bool ExactWhenExact = true>
struct NearValue {
    template <const char* Name, auto Call>
    static bool Check(const Input& in, const LabText& t, std::string& why) {
        const T got = Broken<Name>(static_cast<T>(Call(t)));
        bool exact = false;
        const T due = DueValue<T>(in, Value18, exact);
        const bool ok = Near<T>(got, due, exact && ExactWhenExact, Ulps);
        if (!ok) why = "gave " + Describe(got) + ", due " + Describe(due);
        return ok;
    }
};

// For a peer that does not round correctly (Boost.Spirit's real parser): within `Ulps` of the
// value on every input, exact or not.
template <class T, int Ulps>
using WithinValue = NearValue<T, Ulps, false, false>;

struct WholeValue {
    template <const char* Name, auto Call>
    static bool Check(const Input& in, const LabText& t, std::string& why) {
        const long double got = Broken<Name>(static_cast<long double>(Call(t)));
        const bool ok = got == static_cast<long double>(in.integer);
        if (!ok) why = "gave " + Describe(got) + ", due " + Describe(in.value);
        return ok;
    }
};

// What the programs store from VAL: rounded to nearest even as a 64-bit integer, low 32 bits.
struct StoredInt32 {
    template <const char* Name, auto Call>
    static bool Check(const Input& in, const LabText& t, std::string& why) {
        const std::int32_t got = Broken<Name>(Call(t));
        const std::int32_t due = valbench::x87::StoreRoundedInt32(in.value);
        if (got != due) why = "gave " + std::to_string(got) + ", due " + std::to_string(due);
        return got == due;
    }
};

// A writer's text, read back, must be the number to 15 significant digits: exactly the number
// for whole numbers below 10^15.
bool CheckWrittenText(const std::string& text, const Input& in, std::string& why);

// The text the call writes into its buffer.
struct WrittenText {
    template <const char* Name, auto Call>
    static bool Check(const Input& in, const LabText&, std::string& why) {
        char buffer[64];
        Call(Broken<Name>(in.value), buffer);
        return CheckWrittenText(buffer, in, why);
    }
};

// For a writer whose timed call keeps only the text's length (NumToText, valbench::num_to_text):
// the text from `TextOf`, which makes it the same way.
template <std::string (*TextOf)(long double)>
struct TextFrom {
    template <const char* Name, auto>
    static bool Check(const Input& in, const LabText&, std::string& why) {
        return CheckWrittenText(TextOf(Broken<Name>(in.value)), in, why);
    }
};

// The empty calls give no answer to check.
struct NoAnswer {
    template <const char* Name, auto>
    static bool Check(const Input&, const LabText&, std::string&) {
        return true;
    }
};

// A row from its call: a reader's takes a LabText, a writer's a number and a 64-byte buffer.
template <class S, const char* Name, auto Call, class Checked>
Subject Reader(Family family, const char* platforms, bool ours, bool (*applies)(const Input&)) {
    return Subject{Name,
                   family,
                   Direction::kReads,
                   platforms,
                   ours,
                   applies,
                   &Checked::template Check<Name, Call>,
                   &MeasureReading<S, Call>,
                   &RunReading<Call>};
}

template <class S, const char* Name, auto Call, class Checked>
Subject Writer(bool ours, Family family = Family::kFormatting) {
    return Subject{Name,
                   family,
                   Direction::kWrites,
                   kEverywhere,
                   ours,
                   AnyNumber,
                   &Checked::template Check<Name, Call>,
                   &MeasureWriting<S, Call>,
                   &RunWriting<Call>};
}

// The names, as objects the templates can refer to.
inline constexpr char kVal[] = "VAL";
inline constexpr char kApiVal[] = "valbench::val";
inline constexpr char kApiValMany[] = "valbench::val_many";
inline constexpr char kValInt32[] = "VAL->int32";
inline constexpr char kVall[] = "VALL";
inline constexpr char kValf[] = "VALF";
inline constexpr char kVal64[] = "VAL64";
inline constexpr char kVorn[] = "Vorn";
inline constexpr char kFromCharsInt32[] = "from_chars<int32>";
inline constexpr char kStrtol[] = "strtol";
inline constexpr char kSpiritInt[] = "x3::int_";
inline constexpr char kFromCharsDouble[] = "from_chars<double>";
inline constexpr char kStrtod[] = "strtod";
inline constexpr char kStrtold[] = "strtold";
inline constexpr char kFastFloat[] = "fast_float";
inline constexpr char kSpiritDouble[] = "x3::double_";
inline constexpr char kDoubleConversion[] = "double-conversion";
inline constexpr char kAbslFromChars[] = "absl::from_chars";
inline constexpr char kNumToText[] = "NumToText";
inline constexpr char kApiNumToText[] = "valbench::num_to_text";
inline constexpr char kSnprintf[] = "snprintf(%.15Lg)";
inline constexpr char kToChars[] = "to_chars<long double>";
inline constexpr char kFmtLongDouble[] = "fmt<long double>";
inline constexpr char kFmtDouble[] = "fmt<double>";
inline constexpr char kEmptyReader[] = "empty-reader";
inline constexpr char kEmptyWriter[] = "empty-writer";

// The public API's rows: measured from a caller with clean x87 flags (see
// MeasureReadingCleanFlags), and val_many as one column. (The first default is in parentheses:
// without them clang 14 takes the comma between its template arguments for the parameter's end.)
template <class S, const char* Name, auto Call, class Checked>
Subject
ApiReader(valbench::CycleCount (*measure)(const CellData&) = (&MeasureReadingCleanFlags<S, Call>),
          void (*run)(const CellData&) = &RunReading<Call>) {
    Subject s = Reader<S, Name, Call, Checked>(Family::kDecimal, kEverywhere, true, ValText);
    s.measure = measure;
    s.run = run;
    return s;
}

template <class S, const char* Name, auto Call, class Checked>
Subject ApiWriter() {
    Subject s = Writer<S, Name, Call, Checked>(true);
    s.measure = &MeasureWritingCleanFlags<S, Call>;
    return s;
}

} // namespace rows

template <class S>
const std::vector<Subject>& Subjects() {
    using namespace rows;
    using F = Family;
    constexpr bool kOurs = true, kPeer = false;
    // clang-format off
    static const std::vector<Subject> subjects = {
        Reader<S, kVal, CallVal, NearValue<long double, 4, true>>(F::kDecimal, kEverywhere, kOurs, ValText),
        ApiReader<S, kApiVal, CallApiVal, NearValue<long double, 4, true>>(),
        ApiReader<S, kApiValMany, CallApiValMany, NearValue<long double, 4, true>>(&MeasureValMany<S>, &RunValMany),
        Reader<S, kValInt32, CallValInt32, StoredInt32>(F::kInteger, kEverywhere, kOurs, ValWholeText),
        Reader<S, kVall, CallVall, WholeValue>(F::kInteger, kEverywhere, kOurs, Integer32),
        Reader<S, kValf, CallValf, WholeValue>(F::kDecimal, kEverywhere, kOurs, Integer24),
        Reader<S, kVal64, CallVal64, WholeValue>(F::kInteger, kEverywhere, kOurs, Integer32),
        Reader<S, kVorn, CallVorn, WholeValue>(F::kInteger, kEverywhere, kOurs, Integer32),
        Reader<S, kFromCharsInt32, CallFromCharsInt32, WholeValue>(F::kInteger, kEverywhere, kPeer, Integer32),
        Reader<S, kStrtol, CallStrtol, WholeValue>(F::kInteger, kEverywhere, kPeer, Integer32),
        Reader<S, kSpiritInt, CallSpiritInt, WholeValue>(F::kInteger, kEverywhere, kPeer, Integer32),
        Reader<S, kFromCharsDouble, CallFromCharsDouble, NearValue<double, 1>>(F::kDecimal, kEverywhere, kPeer, Number),
        Reader<S, kStrtod, CallStrtod, NearValue<double, 1>>(F::kDecimal, kEverywhere, kPeer, Number),
        Reader<S, kStrtold, CallStrtold, NearValue<long double, 4>>(F::kDecimal, kEverywhere, kPeer, Number),
        Reader<S, kFastFloat, CallFastFloat, NearValue<double, 1>>(F::kDecimal, kEverywhere, kPeer, Number),
        Reader<S, kSpiritDouble, CallSpiritDouble, WithinValue<double, 8>>(F::kDecimal, kEverywhere, kPeer, Number),
#if VALBENCH_LAB_COMPILED_PEERS
        Reader<S, kDoubleConversion, CallDoubleConversion, NearValue<double, 1>>(F::kDecimal, kLinuxOnly, kPeer, Number),
        Reader<S, kAbslFromChars, CallAbslFromChars, NearValue<double, 1>>(F::kDecimal, kLinuxOnly, kPeer, Number),
#endif
        Writer<S, kNumToText, CallNumToText, TextFrom<NumToTextOf>>(kOurs),
        ApiWriter<S, kApiNumToText, CallApiNumToText, TextFrom<ApiNumToTextOf>>(),
        Writer<S, kSnprintf, CallSnprintf, WrittenText>(kPeer),
        Writer<S, kToChars, CallToChars, WrittenText>(kPeer),
        Writer<S, kFmtLongDouble, CallFmtLongDouble, WrittenText>(kPeer),
        Writer<S, kFmtDouble, CallFmtDouble, WrittenText>(kPeer),
        // What the call itself costs, in every figure of its shape.
        Reader<S, kEmptyReader, CallEmptyReader, NoAnswer>(F::kCall, kEverywhere, kPeer, AnyText),
        Writer<S, kEmptyWriter, CallEmptyWriter, NoAnswer>(kPeer, F::kCall),
    };
    // clang-format on
    return subjects;
}

template <class S>
const Subject* FindSubject(const std::string& name) {
    for (const Subject& s : Subjects<S>()) {
        if (name == s.name) return &s;
    }
    return nullptr;
}

} // namespace lab
