// valconv's batch line reader on any line: no crash, and exactly one output line (no line end
// inside it).
#include <string>

#include "fuzz_support.h"
#include "tools/valconv/batch.h"

using namespace valbench;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureStandingControlWord();
    static BatchState state;
    std::string_view line(reinterpret_cast<const char*>(data), size);
    line = line.substr(0, line.find('\n')); // the reader splits at line ends before us
    std::string out;
    const bool ok = BatchLine(line, state, out);
    FUZZ_CHECK(out.find('\n') == std::string::npos);
    FUZZ_CHECK(ok || out.rfind("error: ", 0) == 0);
    return 0;
}
