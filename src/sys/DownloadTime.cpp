/*
 * Turns a file's creation and last-write times into a non-negative, clamped 32-bit count of
 * seconds.
 */
#include "sys/DownloadTime.h"

#include <limits>

int32_t DownloadSeconds(int64_t createdSeconds, int64_t lastWriteSeconds) {
    if (lastWriteSeconds <= createdSeconds) return 0;
    // Subtracted as unsigned, since the difference of two int64 values can exceed int64's range.
    const uint64_t span = static_cast<uint64_t>(lastWriteSeconds) - static_cast<uint64_t>(createdSeconds);
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    return span > static_cast<uint64_t>(kLargest) ? kLargest : static_cast<int32_t>(span);
}
