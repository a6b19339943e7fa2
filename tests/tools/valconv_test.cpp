#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bits.h"
#include "tools/valconv/batch.h"
#include "tools/valconv/cli.h"

namespace {

struct Outcome {
    int code;
    std::string out, err;
};

Outcome Valconv(std::vector<const char*> args) {
    args.insert(args.begin(), "valconv");
    std::ostringstream out, err;
    const int code = RunValconv(static_cast<int>(args.size()), args.data(), out, err);
    return Outcome{code, out.str(), err.str()};
}

TEST(ValconvCommand, Operations) {
    struct Case {
        std::vector<const char*> args;
        const char* out;
    };
    const Case cases[] = {
        {{"val", "27959", "1E33"},
         "val \"27959\": 400D DA6E000000000000  NumToText \" 27959\"\n"
         "val \"1E33\": 406C C5371912364CE306  NumToText \" 1E+33\"\n"},
        {{"--hex", "val", "0D35", "2035"},
         "val \"\\r5\": 0000 0000000000000000  NumToText \" 0\"\n"
         "val \" 5\": 4001 A000000000000000  NumToText \" 5\"\n"},
        {{"vall", "$-2,279.59"}, "vall \"$-2,279.59\": -2279\n"},
        {{"valf", "$-2,279.59"}, "valf \"$-2,279.59\": C50E7971  -2279.59009\n"},
        {{"val64", "9223372036854775808"}, "val64 \"9223372036854775808\": -9223372036854775808\n"},
        {{"vorn", "--hex", "3132003334"}, "vorn \"12\\x0034\": 12\n"},
        {{"--hex", "vall", "3132003334"}, "vall \"12\\x0034\": 1234\n"},
        {{"str", "400D", "DA6E000000000000"}, "str 400D DA6E000000000000 15 keep: \" 27959\"\n"},
        {{"str", "bfff", "c000000000000000", "1", "drop"},
         "str BFFF C000000000000000 1 drop: \"-2\"\n"},
        {{"str", "7FFF", "8000000000000000", "-1", "keep"},
         "str 7FFF 8000000000000000 -1 keep: \" 9.99999999999999999E+998\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Outcome r = Valconv(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST(ValconvCommand, ErrorsAreOneLineAndExitCode2) {
    const std::vector<const char*> cases[] = {
        {"frobnicate", "1"},                      // unknown operation
        {"--hex", "val", "0G"},                   // bad hex digit
        {"--hex", "vall", "123"},                 // odd number of hex digits
        {"str", "400D", "DA6E"},                  // short significand
        {"str", "40XD", "DA6E000000000000"},      // not hex
        {"str", "400D", "DA6E000000000000", "x"}, // bad digit count
        {"str", "400D", "DA6E000000000000", "15", "maybe"},
        {"val"}, // no text
        {"--batch", "val", "1"},
        {"--nonsense"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.size() > 1 ? std::string(args[0]) + " " + args[1] : args[0]);
        const Outcome r = Valconv(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

TEST(ValconvCommand, HelpExplainsEveryOperation) {
    const Outcome r = Valconv({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* word : {"val", "vall", "valf", "val64", "vorn", "str", "--hex", "--batch"}) {
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
}

TEST(ValconvBatch, Lines) {
    struct Case {
        const char* line;
        const char* out;
        bool ok;
    };
    const Case cases[] = {
        {"val 3237393539", "400D DA6E000000000000", true},
        {"val", "0000 0000000000000000", true},
        {"val ", "0000 0000000000000000", true},
        {"val 2d", "8000 0000000000000000", true},
        {"valf 242D322C3237392E3539", "C50E7971", true},
        {"valf 2d", "80000000", true},
        {"vall 242d322c3237392e3539", "-2279", true},
        {"val64 39323233333732303336383534373735383038", "-9223372036854775808", true},
        {"vorn 3037 2D", "error: bad hex bytes", false},
        {"vorn 30372D3031373636353636", "-701766566", true},
        {"vorn 3132003334", "12", true},
        {"vall 3132003334", "1234", true},
        {"str 400D DA6E000000000000 15 keep", " 27959", true},
        {"str 400D DA6E000000000000 15 drop", "27959", true},
        {"str 3FFD AAAAAAAAAAAAAAAB -7 keep", " .333333333333333333", true},
        {"str 400D DA6E000000000000 15", "error: blank setting is keep or drop", false},
        {"str 400D DA6E000000000000 15 keep x", "error: str takes four fields", false},
        {"str 400D DA6E0000000000 15 keep", "error: bad pattern (4 and 16 hex digits)", false},
        {"str 400D DA6E000000000000 99999999999 keep", "error: bad digit count", false},
        {"VAL 35", "error: unknown operation", false},
        {"", "error: unknown operation", false},
        {"val 3", "error: bad hex bytes", false},
    };
    BatchState state;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string out;
        EXPECT_EQ(BatchLine(c.line, state, out), c.ok);
        EXPECT_EQ(out, c.out);
    }
}

std::string RunBatchOn(const std::string& input, int& code) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    code = RunBatch(in, out, false);
    std::rewind(out);
    std::string result;
    int ch;
    while ((ch = std::getc(out)) != EOF) result.push_back(static_cast<char>(ch));
    std::fclose(in);
    std::fclose(out);
    return result;
}

TEST(ValconvBatch, OneOutputLinePerInputLineInOrder) {
    int code = -1;
    EXPECT_EQ(RunBatchOn("vall 35\nbad\r\nvall 36\n\nvall 37", code),
              "5\nerror: unknown operation\n6\nerror: unknown operation\n7\n");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(RunBatchOn("vall 35\r\nval\n", code), "5\n0000 0000000000000000\n");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(RunBatchOn("", code), "");
    EXPECT_EQ(code, 0);
}

std::string Hex(const std::string& bytes) {
    std::string hex;
    char two[3];
    for (unsigned char ch : bytes) {
        std::snprintf(two, sizeof two, "%02x", ch);
        hex += two;
    }
    return hex;
}

TEST(ValconvBatch, WholeNumbersRoundTripThroughStrAndVal) {
    // NumToText with 18 digits writes a whole number below 10^18 exactly, and VAL reads its
    // digits back exactly: the pattern must survive.
    BatchState state;
    std::uint64_t seed = 0x243F6A8885A308D3;
    for (int i = 0; i < 5000; ++i) {
        seed = seed * 6364136223846793005 + 1442695040888963407;
        const std::uint64_t v = (seed >> 4) % (1000000000000000000ull >> (i % 50));
        const valbench::extended_bits bits = valbench::to_bits(static_cast<long double>(v));
        std::string text;
        ASSERT_TRUE(BatchLine("str " + FormatPattern(bits) + " 18 drop", state, text));
        ASSERT_EQ(text, std::to_string(v));
        std::string back;
        ASSERT_TRUE(BatchLine("val " + Hex(text), state, back));
        ASSERT_EQ(back, FormatPattern(bits)) << v;
    }
}

} // namespace
