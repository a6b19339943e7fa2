// The in-place readers read a text's bytes and nothing after them: every text here is the last
// bytes of a readable page, with no zero byte after it and an unreadable page beyond, so a scan
// that reads one byte too far ends the test with a fault. Each text ends where a scan is most
// tempted to look on: in a digit, a point, an exponent letter or sign, a radix prefix or suffix.
// The values are those of the run-time's routines on the same bytes in a block of their own,
// with the zero byte those routines may read.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/counted_text.h"
#include "convert/vorn.h"
#include "runtime/val.h"
#include "runtime/x87.h"
#include "tests/support/bits.h"
#include "tests/support/owned_text.h"
#include "tests/support/page_end.h"
#include "valbench/valbench.h"

using namespace valbench;

namespace {

std::vector<std::string> Texts() {
    std::vector<std::string> texts = {"1.25",
                                      "27959",
                                      "1234",
                                      "12345678",
                                      "123456789",
                                      "1234567890123456",
                                      "12345678901234567",
                                      "123456789012345678",
                                      "1234567890123456789",
                                      "99999999999999999999",
                                      "1.",
                                      ".5",
                                      "1.5",
                                      "12.25",
                                      "1234.5678",
                                      "1.2345678",
                                      "12345678.12345678",
                                      "0.000001",
                                      "-1.25",
                                      "+7",
                                      "-",
                                      "+",
                                      ".",
                                      "",
                                      " ",
                                      "  12",
                                      "\t5",
                                      "1E",
                                      "1E+",
                                      "1E-",
                                      "1E5",
                                      "1E12",
                                      "1E123",
                                      "1E1234",
                                      "1E12345",
                                      "1.5e-7",
                                      "2D3",
                                      "2d+3",
                                      "1.5E",
                                      "&",
                                      "&H",
                                      "&HFF",
                                      "&HFF&",
                                      "&HFFFF&&",
                                      "&hff%",
                                      "&HFFFFFFFFFFFFFFFF",
                                      "&O17",
                                      "&O",
                                      "&B101",
                                      "&B",
                                      "&Q7?",
                                      "&7",
                                      "000",
                                      "0000",
                                      "00000123",
                                      "-0",
                                      "0.",
                                      "-.",
                                      "1.0E-4932",
                                      "1.0E-4940",
                                      "12345678901234567890.5E-3",
                                      "0.12345678901234567",
                                      "123.456E-7",
                                      "1e27",
                                      "1e-27",
                                      "5e28"};
    texts.push_back("1" + std::string(40, '0'));
    texts.push_back("0." + std::string(2000, '0') + "1");
    texts.push_back(std::string(4000, '7'));
    return texts;
}

x87::Bits ValOfBlock(const std::string& bytes) {
    OwnedText t(bytes);
    TempStack s{};
    PushBorrowed(s, t.text);
    return x87::ToBits(VAL(s));
}

std::uint32_t FloatBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

x87::Bits Bits(long double v) {
    return x87::ToBits(v);
}

// The text as a failure names it: its first 30 bytes, quoted, and its length.
std::string Named(const std::string& bytes) {
    std::string name(1, '"');
    name.append(bytes, 0, 30).append("\" (").append(std::to_string(bytes.size())).append(" bytes)");
    return name;
}

TEST(PageEnd, TheInPlaceReadersReadNothingPastTheText) {
    for (const std::string& bytes : Texts()) {
        SCOPED_TRACE(Named(bytes));
        const test::PageEndText p(bytes);
        ASSERT_TRUE(p.ok()) << "no guarded page";
        const std::string_view t = p.text();
        const OwnedText block(bytes);

        const x87::Bits expected = ValOfBlock(bytes);
        EXPECT_EQ(Bits(ValOfBytes(t.data(), t.size())), expected);
        EXPECT_EQ(Bits(valbench::val(t)), expected);
        EXPECT_EQ(VallOfBytes(t.data(), t.size()), VALL(block.text));
        EXPECT_EQ(valbench::vall(t), VALL(block.text));
        EXPECT_EQ(FloatBits(ValfOfBytes(t.data(), t.size())), FloatBits(VALF(block.text)));
        EXPECT_EQ(FloatBits(valbench::valf(t)), FloatBits(VALF(block.text)));
        EXPECT_EQ(Val64OfBytes(t.data(), t.size()), VAL64(block.text));
        EXPECT_EQ(valbench::val64(t), VAL64(block.text));
    }
}

TEST(PageEnd, ValManyReadsNothingPastAnyText) {
    const std::vector<std::string> texts = Texts();
    std::vector<std::unique_ptr<test::PageEndText>> pages;
    std::vector<std::string_view> views;
    for (const std::string& bytes : texts) {
        pages.push_back(std::make_unique<test::PageEndText>(bytes));
        ASSERT_TRUE(pages.back()->ok());
        views.push_back(pages.back()->text());
    }
    std::vector<long double> values(views.size());
    valbench::val_many(views.data(), views.size(), values.data());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(Bits(values[i]), ValOfBlock(texts[i])) << Named(texts[i]);
    }
}

// Records whose last (reading forwards) or first (backwards) ends at the page's end, each text
// padded to the width with zeros; and each text as a record of exactly its own width, no zero
// after it, at the page's end.
TEST(PageEnd, ValRecordsReadsNothingPastTheRecordAtThePagesEnd) {
    for (const std::size_t width : {8, 15, 16, 40}) {
        std::vector<std::string> fitting;
        for (const std::string& bytes : Texts()) {
            if (bytes.size() <= width) fitting.push_back(bytes);
        }
        for (const bool backwards : {false, true}) {
            SCOPED_TRACE("width " + std::to_string(width) + (backwards ? ", backwards" : ""));
            std::string records;
            for (std::size_t i = 0; i < fitting.size(); ++i) {
                std::string record = fitting[backwards ? fitting.size() - 1 - i : i];
                record.resize(width, '\0');
                records += record;
            }
            const test::PageEndText p(records);
            ASSERT_TRUE(p.ok());
            const auto step = static_cast<std::ptrdiff_t>(width);
            const char* first =
                p.text().data() +
                (backwards ? static_cast<std::ptrdiff_t>(fitting.size() - 1) * step : 0);
            std::vector<long double> values(fitting.size());
            valbench::val_records(first, width, backwards ? -step : step, fitting.size(),
                                  values.data());
            for (std::size_t i = 0; i < fitting.size(); ++i) {
                EXPECT_EQ(Bits(values[i]), ValOfBlock(fitting[i])) << Named(fitting[i]);
            }
        }
    }
    for (const std::string& bytes : Texts()) {
        SCOPED_TRACE(Named(bytes));
        const test::PageEndText p(bytes);
        ASSERT_TRUE(p.ok());
        long double value = 0;
        valbench::val_records(p.text().data(), bytes.size(), 0, 1, &value);
        EXPECT_EQ(Bits(value), ValOfBlock(bytes));
    }
}

TEST(PageEnd, VornStopsAtTheZeroThatIsThePagesLastByte) {
    for (const std::string& bytes : Texts()) {
        SCOPED_TRACE(Named(bytes));
        const test::PageEndText p(bytes + '\0');
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(valbench::vorn(p.text().data()), Vorn(bytes.c_str()));
    }
}

} // namespace
