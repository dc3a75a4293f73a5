// Windows test programs write their output straight through. The C runtime
// buffers output to a pipe, which is how CTest reads it, so a program that
// Wine ended abruptly showed nothing at all; now it keeps every line it
// printed, and a program that printed none never reached its tests.
#include <cstdio>

namespace {

struct UnbufferedOutput {
    UnbufferedOutput() {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    }
};

const UnbufferedOutput g_unbufferedOutput;

}  // namespace
