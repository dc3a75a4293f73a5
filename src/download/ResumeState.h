// What a download cut short leaves beside its package so that the next run
// can go on where the workers stopped: the package as the gateway named it
// (MD5, size, address) and, per segment, its range and the first byte not
// yet on disk. The reader is strict: a file cut short, garbage, offsets
// beyond the size or segments that do not cover the package end to end
// give no state at all, and the download starts over. Platform-free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ResumeSegment {
    int64_t first = 0;
    int64_t next = 0;  // the first byte not yet written; last + 1 when complete
    int64_t last = 0;  // inclusive
    bool operator==(const ResumeSegment& other) const {
        return first == other.first && next == other.next && last == other.last;
    }
};

struct ResumeState {
    std::string md5;  // 32 lower-case hexadecimal digits
    int64_t size = 0;
    std::string url;
    std::vector<ResumeSegment> segments;

    // Bytes the segments have on disk.
    int64_t WrittenBytes() const;
};

// The text of a state that ParseResumeState reads back as the same state;
// empty for a state it would reject.
std::string SerializeResumeState(const ResumeState& state);
std::optional<ResumeState> ParseResumeState(std::string_view text);
