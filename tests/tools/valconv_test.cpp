#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#ifdef _WIN32
#include <io.h>
#define close _close
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "tests/support/bits.h"
#include "tools/valconv/batch.h"
#include "tools/valconv/cli.h"
#include "valbench/valbench.h"

using namespace valbench;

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

TEST(ValconvCommand, EachOperationPrintsItsTextAndResult) {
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
        {{"--hex", "vorn", "3132003334"}, "vorn \"12\\x0034\": 12\n"},
        // After the operation every argument is a text, whatever it begins with.
        {{"val", "-.5", "-&H1"},
         "val \"-.5\": BFFE 8000000000000000  NumToText \"-.5\"\n"
         "val \"-&H1\": 8000 0000000000000000  NumToText \" 0\"\n"},
        {{"vall", "-5", "--", "--hex"}, "vall \"-5\": -5\nvall \"--\": 0\nvall \"--hex\": 0\n"},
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
        {"val"},                                                // no text
        {"str", "400D"},                                        // no significand
        {"str", "400D", "DA6E000000000000", "15", "keep", "x"}, // a field too many
        {"--batch", "val", "1"},
        {"--batch", "--hex"}, // batch lines are hex already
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

// A mistyped option is named with the one meant, when one is near.
TEST(ValconvCommand, UnknownOptionsAreSaidWithTheNearestOne) {
    struct Case {
        std::vector<const char*> args;
        const char* err;
    };
    const Case cases[] = {
        {{"--hx", "val", "1"}, "valconv: unknown option --hx (did you mean --hex?)\n"},
        {{"--bacth"}, "valconv: unknown option --bacth (did you mean --batch?)\n"},
        {{"-v"}, "valconv: unknown option -v (did you mean -V?)\n"},
        {{"--verison"}, "valconv: unknown option --verison (did you mean --version?)\n"},
        {{"--frobnicate", "val", "1"}, "valconv: unknown option --frobnicate (see --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Outcome r = Valconv(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(ValconvCommand, VersionUnderBothNames) {
    for (const char* option : {"-V", "--version"}) {
        const Outcome r = Valconv({option});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, std::string("valconv ") + valbench::version() + "\n");
    }
}

// A stream whose every write fails, as a full disk or a closed descriptor makes it.
class FailingBuffer : public std::streambuf {
  protected:
    int overflow(int) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(ValconvCommand, OutputThatCannotBeWrittenExits74) {
    const std::vector<const char*> cases[] = {
        {"val", "1"}, {"--help"}, {"--version"}, {"str", "400D", "DA6E000000000000"},
        {}, // the help for no operation
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        std::vector<const char*> argv = args;
        argv.insert(argv.begin(), "valconv");
        FailingBuffer failing;
        std::ostream out(&failing);
        std::ostringstream err;
        EXPECT_EQ(RunValconv(static_cast<int>(argv.size()), argv.data(), out, err), 74);
        EXPECT_EQ(err.str().rfind("valconv: cannot write the output", 0), 0u) << err.str();
    }
}

// Every operation has its usage line and its line among the subcommands, every option its
// line: a word found somewhere in the text ("val" is in "valconv") proves nothing.
TEST(ValconvCommand, HelpExplainsEveryOperation) {
    const Outcome r = Valconv({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* op : {"val", "vall", "valf", "val64", "vorn", "str"}) {
        EXPECT_NE(r.out.find("\n  valconv " + std::string(op) + " "), std::string::npos) << op;
    }
    // Each option once: one block, not a hand-written one and a generated one.
    for (const char* option : {"--hex ", "--batch ", "-V, --version ", "-h, --help "}) {
        const std::size_t at = r.out.find("\n  " + std::string(option));
        EXPECT_NE(at, std::string::npos) << option;
        EXPECT_EQ(r.out.find("  " + std::string(option), at + 2), std::string::npos) << option;
    }
    // The rules that look like faults, each on its line.
    for (const char* rule : {"\n  val 1E4933 ", "\n  valf 0.1 ", "\n  val abc "}) {
        EXPECT_NE(r.out.find(rule), std::string::npos) << rule;
    }
}

TEST(ValconvBatch, EachLineGivesItsAnswerOrAnError) {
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
        {"vall 3537 \t ", "57", true}, // blanks at the end are no part of the line
        {"str 400D DA6E000000000000 15 keep ", " 27959", true},
        {"vorn 30372D3031373636353636", "-701766566", true},
        {"vorn 3132003334", "12", true},
        {"vall 3132003334", "1234", true},
        {"str 400D DA6E000000000000 15 keep", " 27959", true},
        {"str 400D DA6E000000000000 15 drop", "27959", true},
        {"str 3FFD AAAAAAAAAAAAAAAB -7 keep", " .333333333333333333", true},
        {"str 400D DA6E000000000000 15 keep x", "error: str takes at most four fields", false},
        // As on the command line, the digit count and the blank setting have their defaults.
        {"str 400D DA6E000000000000", " 27959", true},
        {"str 400D DA6E000000000000 15", " 27959", true},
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

struct BatchOutcome {
    std::string out, err;
    int code;
};

std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string result;
    int ch;
    while ((ch = std::getc(file)) != EOF) result.push_back(static_cast<char>(ch));
    return result;
}

BatchOutcome RunBatchOn(const std::string& input, bool byLine,
                        std::size_t maxLine = kMaxBatchLine) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    std::ostringstream err;
    const int code = RunBatch(in, out, byLine, err, maxLine);
    BatchOutcome r{ReadAll(out), err.str(), code};
    std::fclose(in);
    std::fclose(out);
    return r;
}

TEST(ValconvBatch, OneOutputLinePerInputLineInOrder) {
    struct Case {
        std::string input;
        std::size_t maxLine;
        std::string out;
        int code;
    };
    const std::string ten = "vall " + std::string(10, '3');
    const Case cases[] = {
        {"vall 35\nbad\r\nvall 36\n\nvall 37", kMaxBatchLine,
         "5\nerror: unknown operation\n6\nerror: unknown operation\n7\n", 1},
        {"vall 35\r\nval\n", kMaxBatchLine, "5\n0000 0000000000000000\n", 0},
        {"", kMaxBatchLine, "", 0},
        // A line over the limit is answered and dropped unread; the next one is answered.
        {ten + "\nvall 35\n" + ten, 14, "error: line too long\n5\nerror: line too long\n", 1},
        {ten + "\nvall 35\n", 15, "33333\n5\n", 0}, // hex 33 is "3"
        // Longer than the chunk read at once, so the line is dropped across reads.
        {"vall " + std::string(200000, '3') + "\nvall 36\n", 1000, "error: line too long\n6\n", 1},
    };
    for (const Case& c : cases) {
        for (const bool byLine : {false, true}) {
            SCOPED_TRACE(c.input.substr(0, 20) + (byLine ? " (by line)" : " (by chunk)"));
            const BatchOutcome r = RunBatchOn(c.input, byLine, c.maxLine);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(ValconvBatch, ReadAndWriteFailuresExit74) {
    const std::string path = testing::TempDir() + "valconv_batch_failures";
    for (const bool byLine : {false, true}) {
        SCOPED_TRACE(byLine ? "by line" : "by chunk");
        std::ostringstream err;
        // A stream whose descriptor is closed under it fails to read, as standard input does
        // when it is closed or a folder: no answers, an error, not the end of input.
        std::FILE* out = std::tmpfile(); // first, so it cannot take the freed descriptor
        std::FILE* closed = std::fopen(path.c_str(), "wb+");
        ASSERT_NE(closed, nullptr);
        close(fileno(closed));
        EXPECT_EQ(RunBatch(closed, out, byLine, err), 74);
        EXPECT_EQ(ReadAll(out), "");
        EXPECT_EQ(err.str().rfind("valconv: cannot read the input", 0), 0u) << err.str();
        std::fclose(closed);
        std::fclose(out);

        // Answers into a stream open for reading only are lost: said, exit 74.
        std::ostringstream err2;
        std::FILE* in = std::tmpfile();
        std::fputs("vall 35\nvall 36\n", in);
        std::rewind(in);
        std::FILE* readOnly = std::fopen(path.c_str(), "rb");
        EXPECT_EQ(RunBatch(in, readOnly, byLine, err2), 74);
        EXPECT_EQ(err2.str().rfind("valconv: cannot write the answers", 0), 0u) << err2.str();
        EXPECT_EQ(err2.str().find('\n'), err2.str().size() - 1) << "said once: " << err2.str();
        std::fclose(in);
        std::fclose(readOnly);

        // A malformed line whose answer cannot be written either: the write failure wins (74,
        // not 1), said once.
        std::ostringstream err3;
        std::FILE* bogus = std::tmpfile();
        std::fputs("bogus\n", bogus);
        std::rewind(bogus);
        std::FILE* readOnly3 = std::fopen(path.c_str(), "rb");
        EXPECT_EQ(RunBatch(bogus, readOnly3, byLine, err3), 74);
        EXPECT_EQ(err3.str().rfind("valconv: cannot write the answers", 0), 0u) << err3.str();
        EXPECT_EQ(err3.str().find('\n'), err3.str().size() - 1) << "said once: " << err3.str();
        std::fclose(bogus);
        std::fclose(readOnly3);
    }
    std::remove(path.c_str());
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
