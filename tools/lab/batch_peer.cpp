// The plain C loop that valconv --batch is measured against: the same "val HEX" lines read with
// fgets, the hex decoded by hand, the text converted with strtold and printed with printf("%La").
#include <cstdio>
#include <cstdlib>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

int main() {
    static char line[4096];
    static char text[2048];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        const char* hex = line + 4; // after "val "
        int n = 0;
        for (; HexValue(hex[0]) >= 0 && HexValue(hex[1]) >= 0 && n < 2047; hex += 2) {
            text[n++] = static_cast<char>(HexValue(hex[0]) << 4 | HexValue(hex[1]));
        }
        text[n] = '\0';
        std::printf("%La\n", std::strtold(text, nullptr));
    }
    return 0;
}
