// Standard streams for the command-line tools: bytes in and out exactly as they are (no CR LF
// translation on Windows), and whether standard input is an interactive terminal.
#pragma once

namespace valbench::platform {

void UseBinaryStandardStreams();
bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();

} // namespace valbench::platform
