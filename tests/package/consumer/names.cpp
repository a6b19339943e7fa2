// A user's own names that the valbench run-time also uses inside the library. Neither side may
// see the other's: the library's stay in its namespace, these stay the user's.
#include <cstdint>

inline constexpr double kExactPow10Double[23] = {}; // an inline variable merges with any other
inline constexpr unsigned char kEmptyTextByte = 1;
void FreeBlock(unsigned long) {}
long double VAL(void*) {
    return 0;
}
std::int32_t VALL(const void*) {
    return 0;
}
int NumToText = 3;
int TextAlloc = 2;

int UsersOwnNames() {
    FreeBlock(0);
    return static_cast<int>(kExactPow10Double[1]) + kEmptyTextByte + NumToText + TextAlloc +
           static_cast<int>(VAL(nullptr)) + VALL(nullptr) + 1;
}
