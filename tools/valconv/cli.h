// valconv's command line: interactive conversions, or --batch.
#pragma once

#include <ostream>

// Runs valconv with the given arguments; readable results go to `out`, a one-line error to
// `err`. --batch reads standard input and writes standard output. Returns the exit code: 0, 1
// after a malformed batch line, 2 for a usage error (unknown operation, bad hex or pattern), 74
// when the output could not be written or (--batch) the input could not be read.
int RunValconv(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
