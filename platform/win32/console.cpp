/*
 * Switches standard input and output to untranslated bytes, so line ends pass unchanged, and tells
 * whether a stream is a terminal.
 */
#include "../console.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace valbench::platform {

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool StandardInputIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}

bool StandardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

} // namespace valbench::platform
