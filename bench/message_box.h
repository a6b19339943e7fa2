// ShowMessageBox: the report in a modal box, with the x87 state kept safe around it.
#pragma once

#include <cstdint>

#include "runtime/text.h"
#include "runtime/x87.h"

namespace valbench {

inline constexpr TextLiteral kDefaultCaption{"Brantic"};

// Shows `text` (a text with no storage shows empty) captioned `caption`, or "Brantic" when the
// caption is empty, and returns the button that closed the box. The whole x87 state is saved
// before and restored after, so the standing control word is back whatever the box left. The
// caller keeps its texts.
template <class S>
std::int32_t ShowMessageBox(const DynString& text, const DynString& caption, std::uint32_t style) {
    const auto* shown = reinterpret_cast<const char*>(TextData(text));
    TempStack stack{};
    PushBorrowed(stack, caption);
    const char* title = TextLength(stack) == 0 ? kDefaultCaption.bytes
                                               : reinterpret_cast<const char*>(TextData(caption));
    x87::State saved;
    x87::SaveState(saved);
    S::Sleep(5);
    const std::int32_t pressed = S::MessageBoxA(shown, title, style);
    x87::RestoreState(saved);
    return pressed;
}

} // namespace valbench
