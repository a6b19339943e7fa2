#include "registry.h"

#include "tools/lab/stats/random.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

using namespace valbench;

namespace lab {

namespace {

std::string gBroken;

} // namespace

const char* FamilyName(Family family) {
    switch (family) {
    case Family::kInteger:
        return "integer";
    case Family::kDecimal:
        return "decimal";
    case Family::kFormatting:
        return "formatting";
    case Family::kCall:
        return "call";
    }
    return "?";
}

std::vector<Walk> Walks(std::size_t count, std::uint64_t seed, int trials) {
    std::vector<Walk> walks;
    SplitMix64 random{seed};
    for (int t = 0; t < trials; ++t) {
        Walk w{0, 1};
        if (count > 1) {
            w.start = random.Below(count);
            do {
                w.stride = 1 + random.Below(count - 1);
            } while (std::gcd(w.stride, count) != 1);
        }
        walks.push_back(w);
    }
    return walks;
}

void BreakSubjectForTest(const std::string& name) {
    gBroken = name;
}

bool SubjectBrokenForTest(const char* name) {
    return !gBroken.empty() && gBroken == name;
}

namespace rows {

bool Integer32(const Input& in) {
    return in.kind == InputKind::kInteger;
}

bool Integer24(const Input& in) {
    return Integer32(in) && std::llabs(in.integer) < (1 << 24);
}

bool Number(const Input& in) {
    return in.kind == InputKind::kInteger || in.kind == InputKind::kDecimal;
}

bool ValText(const Input& in) {
    // VAL reads a value from 10^-4933 up; below it gives zero by its own rule, and near the top
    // of the range its scaling overflows before the last step would bring the value back. What
    // it gives there is its rule's result, not a reading to check against the value.
    const long double size = std::fabs(in.value18);
    return in.kind != InputKind::kOther && (size == 0 || (size >= 1e-4933L && size < 0x1p16383L));
}

bool ValWholeText(const Input& in) {
    return ValText(in) && in.exact;
}

bool AnyNumber(const Input&) {
    return true;
}

bool AnyText(const Input&) {
    return true;
}

std::string Describe(long double value) {
    if (std::isnan(value)) return "no value";
    char text[64];
    std::snprintf(text, sizeof text, "%.21Lg", value);
    return text;
}

bool CheckWrittenText(const std::string& text, const Input& in, std::string& why) {
    const long double read = std::strtold(text.c_str(), nullptr);
    const long double due = in.value;
    const bool whole = due == std::floor(due) && std::fabs(due) < 1e15L;
    const bool ok = whole ? read == due : std::fabs(read - due) <= 5e-15L * std::fabs(due);
    if (!ok) why = "wrote \"" + text + "\", due " + Describe(due);
    return ok;
}

} // namespace rows

} // namespace lab
