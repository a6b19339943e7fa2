// What the lab reads from a user: a text's kind, blanks around it, and a corpus file streamed
// into the sample a run times.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/lab/registry/corpus_file.h"

namespace {

using namespace lab;

// The kind of a text, its value where it has one, and what a subject is given: the text as it
// stands, blanks and all.
TEST(LabUserTexts, BlanksAroundATextStayInItAndDoNotChangeItsKind) {
    struct Case {
        const char* text;
        InputKind kind;
        long double value;
    };
    const Case cases[] = {
        {"2.5", InputKind::kDecimal, 2.5L},   {" 2.5", InputKind::kDecimal, 2.5L},
        {"2.5 ", InputKind::kDecimal, 2.5L},  {"\t-7 ", InputKind::kInteger, -7.0L},
        {" &HFF", InputKind::kRadix, 255.0L}, {"2147483648 ", InputKind::kDecimal, 2147483648.0L},
        {"", InputKind::kOther, 0},           {" ", InputKind::kOther, 0},
        {"2 5", InputKind::kOther, 0},        {"1,5", InputKind::kOther, 0},
        {"abc", InputKind::kOther, 0},        {"&H8000", InputKind::kOther, 0},
        {"1e", InputKind::kOther, 0},         {"-", InputKind::kOther, 0},
        {"\xFF", InputKind::kOther, 0},       {"\r2.5", InputKind::kOther, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const Input in = ClassifyText(c.text);
        EXPECT_EQ(in.text, c.text);
        EXPECT_EQ(in.kind, c.kind);
        EXPECT_EQ(KindOfText(c.text), c.kind); // the cheap scan agrees with the full one
        if (c.kind != InputKind::kOther) {
            EXPECT_EQ(in.value, c.value);
        }
    }
}

class CorpusFileTest : public testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& content) {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("valbench-lab-inputs-test-" + name);
        std::ofstream(path, std::ios::binary) << content;
        paths_.push_back(path);
        return path.string();
    }
    void TearDown() override {
        for (const auto& p : paths_) std::filesystem::remove(p);
    }
    std::vector<std::filesystem::path> paths_;
};

std::string Numbers(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n) text += std::to_string(n) + "\n";
    return text;
}

std::vector<long double> Values(const CorpusFile& corpus) {
    std::vector<long double> values;
    for (const Input& in : corpus.inputs) values.push_back(in.value);
    return values;
}

// A file within the sample's size is read whole, in its order; blank lines are no texts, and
// the last line needs no line end.
TEST_F(CorpusFileTest, ASmallFileIsReadWhole) {
    CorpusFile corpus;
    std::string why;
    ASSERT_TRUE(ReadCorpusFile(Write("small", "1\r\n\n 2 \n \t\n3"), 1, corpus, why)) << why;
    EXPECT_EQ(corpus.texts, 3u);
    EXPECT_FALSE(corpus.Sampled());
    ASSERT_EQ(corpus.inputs.size(), 3u);
    EXPECT_EQ(corpus.inputs[1].text, " 2 ");
    EXPECT_EQ(Values(corpus), (std::vector<long double>{1, 2, 3}));
}

// A line is the same wherever it falls against the reader's reads of 64 KiB: a blank line of
// each length from just short of one read to just past it puts each byte of the next lines (a
// text, its "\r\n", blanks around a text) at the read's end in turn.
TEST_F(CorpusFileTest, ALineAcrossTheReadsIsReadWhole) {
    for (std::size_t blanks = 65528; blanks <= 65540; ++blanks) {
        SCOPED_TRACE(blanks);
        CorpusFile corpus;
        std::string why;
        const std::string content = std::string(blanks, ' ') + "\n2.5\r\n 7 \n-1";
        ASSERT_TRUE(ReadCorpusFile(Write("across", content), 1, corpus, why)) << why;
        ASSERT_EQ(corpus.inputs.size(), 3u);
        EXPECT_EQ(corpus.inputs[0].text, "2.5");
        EXPECT_EQ(corpus.inputs[1].text, " 7 ");
        EXPECT_EQ(corpus.inputs[2].text, "-1");
    }
    // A text across a read, its line number counted from the lines before it.
    CorpusFile corpus;
    std::string why;
    EXPECT_FALSE(
        ReadCorpusFile(Write("across", "1\n" + std::string(65533, ' ') + "1,5\n"), 1, corpus, why));
    EXPECT_EQ(why.substr(0, 8), "line 2: ");
}

// A larger file gives a sample of kCorpusFileTexts texts: in the file's order, each a line of
// it, the same for the same seed and another for another, and drawn from the whole file (a
// sample of its first lines would have a mean near half the sample's size).
TEST_F(CorpusFileTest, ALargerFileGivesAUniformSampleFixedByTheSeed) {
    const int lines = 20000;
    const std::string path = Write("large", Numbers(lines));
    CorpusFile a, b, other;
    std::string why;
    ASSERT_TRUE(ReadCorpusFile(path, 1, a, why)) << why;
    ASSERT_TRUE(ReadCorpusFile(path, 1, b, why)) << why;
    ASSERT_TRUE(ReadCorpusFile(path, 2, other, why)) << why;
    EXPECT_EQ(a.texts, static_cast<std::uint64_t>(lines));
    EXPECT_TRUE(a.Sampled());
    ASSERT_EQ(a.inputs.size(), kCorpusFileTexts);
    const std::vector<long double> values = Values(a);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end()); // no line twice
    EXPECT_GE(values.front(), 1);
    EXPECT_LE(values.back(), lines);
    EXPECT_EQ(values, Values(b));
    EXPECT_NE(values, Values(other));
    // The mean of a uniform sample lies within 20 of the file's (one standard deviation).
    const long double mean = std::accumulate(values.begin(), values.end(), 0.0L) /
                             static_cast<long double>(values.size());
    EXPECT_NEAR(static_cast<double>(mean), (lines + 1) / 2.0, 150);
    // Handed to a worker as text, the sample reads back as it is.
    CorpusFile back;
    ASSERT_TRUE(ReadCorpusFile(Write("back", CorpusFileText(a.inputs)), 7, back, why)) << why;
    EXPECT_FALSE(back.Sampled());
    EXPECT_EQ(Values(back), values);
}

// What a file cannot be, each with its message (the command line adds "corpus PATH ").
TEST_F(CorpusFileTest, AFileItCannotUseIsRefusedWithTheReason) {
    struct Case {
        const char* name;
        std::string content;
        const char* why;
    };
    const Case cases[] = {
        {"empty", "", "holds no text"},
        {"blanks", "\n \n\t\r\n", "holds no text"},
        {"comma", "1.5\n\n1,5\n",
         "line 3: \"1,5\" is of no kind the lab can check; a text must be "},
        {"last", "1.5\nx", "line 2: \"x\" is of no kind"},
        {"long", "1\n" + std::string(kMaxLineBytes + 1, '7') + "\n",
         "line 2 is longer than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorpusFile corpus;
        std::string why;
        EXPECT_FALSE(ReadCorpusFile(Write(c.name, c.content), 1, corpus, why));
        EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why);
    }
    CorpusFile corpus;
    std::string why;
    EXPECT_FALSE(ReadCorpusFile(std::filesystem::temp_directory_path().string(), 1, corpus, why));
    EXPECT_EQ(why, "is a folder, not a file of texts");
    EXPECT_FALSE(ReadCorpusFile("no such file", 1, corpus, why));
    EXPECT_EQ(why, "cannot be opened");
}

} // namespace
