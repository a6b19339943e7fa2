#include <iostream>

#include "cli.h"

int main(int argc, char** argv) {
    return RunValconv(argc, argv, std::cout, std::cerr);
}
