/*
 * Checks ShowMessageBox against the scripted services: which text, caption and style reach the
 * box, the pause before it, the result handed back, and that the caller's strings stay untouched.
 * The caption falls back to a default only when its length is zero.
 */
#include <gtest/gtest.h>

#include "bench/message_box.h"
#include "scripted_services.h"
#include "tests/support/owned_text.h"

using namespace valbench;

namespace {

TEST(ShowMessageBox, CaptionTextAndPause) {
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view caption;
        const char* shownText;
        const char* shownCaption;
    };
    const Case cases[] = {
        {"empty caption gives the default", "report", "", "report", "Brantic"},
        {"a blank caption is not empty", "report", " ", "report", " "},
        {"a text with no storage shows empty", "", "Title", "", "Title"},
        {"the text as it is, CR LF included", "a\r\n\r\nb\r\n", "", "a\r\n\r\nb\r\n", "Brantic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted::Reset();
        // Differs from the kIdOk that Reset puts there, so a returned 2 must be the box's own
        // answer.
        Scripted::boxResult = 2;
        OwnedText text(c.text), caption(c.caption);
        // Reset does not touch the control word, so it is loaded here to give the check after the
        // call a known starting state.
        x87::LoadStandingControlWord();
        EXPECT_EQ(ShowMessageBox<Scripted>(text.text, caption.text, 0x40), 2);
        EXPECT_EQ(Scripted::boxText, c.shownText);
        EXPECT_EQ(Scripted::boxCaption, c.shownCaption);
        EXPECT_EQ(Scripted::boxStyle, 0x40u);
        EXPECT_EQ(Scripted::events, (std::vector<std::string>{"sleep 5", "box"}));
        // The stand-ins leave another control word behind; the saved state comes back.
        EXPECT_EQ(x87::ControlWordInForce(), 0x133F);
    }
}

TEST(ShowMessageBox, LeavesTheCallersTexts) {
    Scripted::Reset();
    OwnedText text("report");
    const HandleWord before = text.text.word;
    (void)ShowMessageBox<Scripted>(text.text, DynString{}, 0);
    // An equal handle does not rule out changed bytes, so the contents are compared too.
    EXPECT_EQ(text.text.word, before);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(TextData(text.text))), "report");
}

} // namespace
