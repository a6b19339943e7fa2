// A shared library of the user's that links valbench in: its code must be position-independent.
#include <valbench/valbench.h>

__attribute__((visibility("default"))) int UserRead(const char* text) {
    return static_cast<int>(valbench::val(text));
}
