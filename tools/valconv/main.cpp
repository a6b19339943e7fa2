#include <iostream>

#include "cli.h"
#include "platform/files.h"

using namespace valbench;

int main(int argc, char** argv) {
    const int code = RunValconv(argc, argv, std::cout, std::cerr);
    // The last of the output leaves at the close: a full disk or a closed descriptor shows there.
    // (74 already said so.)
    std::string why;
    if (!platform::FinishStandardOutput(why) && code != 74) {
        std::cerr << "valconv: cannot write the output: " << why << "\n";
        return 74; // EX_IOERR
    }
    return code;
}
