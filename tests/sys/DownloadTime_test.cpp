/*
 * Checks DownloadSeconds, which turns a creation time and a last-write time, both in seconds, into
 * a non-negative span capped at the int32 maximum.
 */
#include "sys/DownloadTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(DownloadTime, OnlyALaterLastWriteCounts) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    struct Case {
        const char* name;
        int64_t created;
        int64_t written;
        int32_t seconds;
    };
    // A last write at or before creation gives 0. Any span above INT32_MAX saturates, including
    // the full int64 range, whose difference would not fit in int64.
    const Case cases[] = {
        {"later", 1700000000, 1700000042, 42},
        {"equal", 1700000000, 1700000000, 0},
        {"earlier", 1700000042, 1700000000, 0},
        {"one second", 0, 1, 1},
        {"largest span that fits", 0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
        {"beyond 32 bits", 0, int64_t{1} << 40, std::numeric_limits<int32_t>::max()},
        {"whole 64-bit range", kMin, kMax, std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DownloadSeconds(c.created, c.written), c.seconds) << c.name;
    }
}

}  // namespace
