// Uses the user's shared library, which has valbench inside.
#include <cstdio>

int UserRead(const char* text);

int main() {
    const int v = UserRead("27959");
    std::printf("through the user's shared library: %d\n", v);
    return v == 27959 ? 0 : 1;
}
