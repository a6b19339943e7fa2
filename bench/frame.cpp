/*
 * Collects the start-up values RunFrame needs; the command tail is a pointer into the command line
 * passed in, not a copy.
 */
#include "frame.h"

namespace valbench {

const char* CommandLineTail(const char* commandLine) {
    const char* p = commandLine;
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"') ++p;
        // With no closing quote p already stands on the terminator, which must not be stepped
        // over; the tail is then empty.
        if (*p == '"') ++p;
    } else {
        while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

StartupValues CollectStartupValues() {
    StartupValues values;
    values.version = platform::GetVersionExA();
    values.showWindow = platform::GetStartupShowWindow();
    values.commandTail = CommandLineTail(platform::GetCommandLineA());
    values.instance = platform::GetModuleHandleA(nullptr);
    return values;
}

} // namespace valbench
