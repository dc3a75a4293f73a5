// Where the start-up's time goes, for the start-up benchmark. Each costs one
// environment read when nobody asked.
//
// CFirstPaintMark: the moment a program first showed its face. When
// TARVEL_FIRST_PAINT_FILE names a file, the first Mark() appends one line to
// it, the wall-clock time as microseconds since 1970-01-01 UTC (the clock a
// script on the same machine reads with time.time()).
//
// CStartupSteps: how long each step before the first paint took. When
// TARVEL_STARTUP_STEPS_FILE names a file, Write() appends one line per step,
// "<milliseconds> <name>", the first step being the time from the process's
// creation to the construction of this object.
//
// Threads: one owner thread each; the benchmark reads the files once the
// program has painted.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class CFirstPaintMark {
public:
    CFirstPaintMark();

    void Mark();

private:
    std::wstring path_;  // empty once marked, or when nobody asked
};

class CStartupSteps {
public:
    CStartupSteps();

    // Ends the step that began at the previous lap (or at the first step's end).
    void Lap(const char* name);
    void Write();

private:
    struct Step {
        const char* name;
        int64_t ticks;  // 100 ns
    };

    std::wstring path_;  // empty once written, or when nobody asked
    std::vector<Step> steps_;
    int64_t last_ = 0;
};
