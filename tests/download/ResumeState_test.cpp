/*
 * Tests the resume-state text format: SerializeResumeState and ParseResumeState round-trip a
 * ResumeState, and the parser returns no value for any text that is truncated or inconsistent.
 * Judging by Text, the format is a version line, then md5, size and url lines, then segment lines,
 * then an end line. Each segment holds three numbers: its first byte, the next offset to write and
 * its last byte. A segment is complete when the next offset is one past its last byte.
 */
#include "download/ResumeState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 32 lower-case hex digits; an upper-case md5 is rejected.
constexpr char kMd5[] = "0123456789abcdef0123456789abcdef";

ResumeState MidDownload() {
    ResumeState state;
    state.md5 = kMd5;
    state.size = 1000001;
    state.url = "http://127.0.0.3:18080/pkg/tarvel_setup.exe?a=1&b=%20";
    // The first segment has 200000 bytes written and the second is complete (next 1000001 =
    // 1000000 + 1), so WrittenBytes is 200000 + 500001.
    state.segments = {{0, 200000, 499999}, {500000, 1000001, 1000000}};
    return state;
}

// Builds a whole state around the given segment lines and size.
std::string Text(const char* segments, const char* size = "1000001") {
    return std::string("tarvel-download-state 1\nmd5 ") + kMd5 + "\nsize " + size +
           "\nurl http://127.0.0.3:18080/pkg/a.exe\n" + segments + "end\n";
}

}  // namespace

TEST(ResumeState, AWrittenStateReadsBackAsItWas) {
    const ResumeState state = MidDownload();
    const std::string text = SerializeResumeState(state);
    const auto read = ParseResumeState(text);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(read->md5, state.md5);
    EXPECT_EQ(read->size, state.size);
    EXPECT_EQ(read->url, state.url);
    EXPECT_EQ(read->segments, state.segments);
    EXPECT_EQ(read->WrittenBytes(), 200000 + 500001);
}

// Whatever the state file holds, only a whole and consistent state is read:
// anything else starts the download over.
TEST(ResumeState, AnythingButAWholeConsistentStateIsRejected) {
    // The segments cover bytes 0–499999 and 500000–1000000 with no gap, and the last byte is size
    // - 1.
    const std::string good = Text("segment 0 10 499999\nsegment 500000 500000 1000000\n");
    ASSERT_TRUE(ParseResumeState(good).has_value());
    // Every proper prefix is rejected, including one that lacks only the final newline, so a
    // partly written file never resumes.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(ParseResumeState(good.substr(0, cut)).has_value()) << "cut at " << cut;

    // Size, order and format are checked strictly: one blank between fields, no leading zeros, no
    // negative numbers, only LF line ends, and nothing after the end line.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"another version", "tarvel-download-state 2" + good.substr(good.find('\n'))},
        {"lines ending in CR LF", Text("segment 0 10 499999\r\nsegment 500000 500000 1000000\r\n")},
        {"bytes after the end", good + "segment 0 0 1\n"},
        {"no segment", Text("")},
        {"a next offset past the segment", Text("segment 0 500001 499999\nsegment 500000 500000 1000000\n")},
        {"a next offset before the segment", Text("segment 0 0 499999\nsegment 500000 499999 1000000\n")},
        {"a segment past the size", Text("segment 0 0 499999\nsegment 500000 500000 1000001\n")},
        {"overlapping segments", Text("segment 0 0 500000\nsegment 500000 500000 1000000\n")},
        {"a gap between segments", Text("segment 0 0 499998\nsegment 500000 500000 1000000\n")},
        {"segments short of the size", Text("segment 0 0 499999\nsegment 500000 500000 999999\n")},
        {"no segment from byte 0", Text("segment 1 1 1000000\n")},
        {"a size of 0", Text("segment 0 0 0\n", "0")},
        {"a size beyond any package", Text("segment 0 0 8589934592\n", "8589934593")},
        {"a size that overflows", Text("segment 0 0 1\n", "99999999999999999999")},
        {"a leading zero", Text("segment 0 010 499999\nsegment 500000 500000 1000000\n")},
        {"a negative offset", Text("segment 0 -1 499999\nsegment 500000 500000 1000000\n")},
        {"a fourth number", Text("segment 0 0 499999 1\nsegment 500000 500000 1000000\n")},
        {"two blanks", Text("segment 0  0 499999\nsegment 500000 500000 1000000\n")},
        {"an upper-case md5",
         "tarvel-download-state 1\nmd5 0123456789ABCDEF0123456789ABCDEF\nsize 1\nurl h\n"
         "segment 0 0 0\nend\n"},
        {"a short md5", "tarvel-download-state 1\nmd5 0123\nsize 1\nurl h\nsegment 0 0 0\nend\n"},
        {"no url",
         "tarvel-download-state 1\nmd5 0123456789abcdef0123456789abcdef\nsize 1\nurl \n"
         "segment 0 0 0\nend\n"},
        {"fields out of order",
         "tarvel-download-state 1\nsize 1\nmd5 0123456789abcdef0123456789abcdef\nurl h\n"
         "segment 0 0 0\nend\n"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ParseResumeState(c.text).has_value()) << c.what;

    // A url containing a newline would serialize into text that parses as a different state.
    ResumeState unreadable = MidDownload();
    unreadable.url = "http://a/\nsegment 0 0 1";
    // Serialization then returns an empty string rather than such text.
    EXPECT_EQ(SerializeResumeState(unreadable), "") << "a state is never written in a form that reads otherwise";
}
