// The moment a program first showed its face, for the start-up benchmark:
// when the environment variable TARVEL_FIRST_PAINT_FILE names a file, the
// first Mark() appends one line to it, the wall-clock time as microseconds
// since 1970-01-01 UTC (the clock a script on the same machine reads with
// time.time()). Without the variable it costs one environment read.
//
// Threads: one owner thread; the benchmark reads the file once the program
// has painted.
#pragma once

#include <windows.h>

#include <string>

class CFirstPaintMark {
public:
    CFirstPaintMark();

    void Mark();

private:
    std::wstring path_;  // empty once marked, or when nobody asked
};
