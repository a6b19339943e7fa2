#include "../console.h"

#include <unistd.h>

namespace valbench::platform {

void UseBinaryStandardStreams() {} // Linux streams do no translation

bool StandardInputIsTerminal() {
    return isatty(STDIN_FILENO) != 0;
}

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

} // namespace valbench::platform
