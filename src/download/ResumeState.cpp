/*
 * Writes and reads the resume file as lines in a fixed order: a header line, then md5, size and
 * url, one "segment first next last" line per segment, and "end". The parser reads the same order,
 * checks each field strictly, rejects any byte after the end line, and finally runs IsConsistent.
 * The serializer refuses any state IsConsistent rejects. Numbers are written with std::to_string
 * and read by ParseDecimal, which accepts exactly that form, so a written state reads back
 * unchanged.
 */
#include "download/ResumeState.h"

#include <limits>

#include "download/DownloadConstants.h"

namespace {

constexpr std::string_view kHeaderLine = "tarvel-download-state 1";
constexpr std::string_view kEndLine = "end";
constexpr size_t kMd5Digits = 32;
constexpr size_t kMaxUrlBytes = 4096;
// Checked while parsing, before each push, so a file with endless segment lines cannot grow the
// vector beyond this.
constexpr size_t kMaxSegments = 16;
// INT64_MAX has 19 digits, but so does 9999999999999999999, which the overflow check catches.
constexpr size_t kMaxDecimalDigits = 19;

bool IsLowerHex(std::string_view text) {
    if (text.size() != kMd5Digits) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool IsPrintableUrl(std::string_view url) {
    if (url.empty() || url.size() > kMaxUrlBytes) return false;
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return false;
    return true;
}

// Plain decimal, no sign, no leading zero: one text per number, so that a
// state's text is the only one that reads as that state.
std::optional<int64_t> ParseDecimal(std::string_view text) {
    // "0" alone passes; "007", "+7" and "" do not.
    if (text.empty() || text.size() > kMaxDecimalDigits || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int64_t digit = c - '0';
        // Checked before multiplying. For example, 922337203685477580 followed by the digit 8
        // stops here, because (INT64_MAX - 8) / 10 is 922337203685477579.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The segments follow one another from byte 0 to the package's last byte,
// and each one's next offset lies within it or just past its end.
bool IsConsistent(const ResumeState& state) {
    if (!IsLowerHex(state.md5) || !IsPrintableUrl(state.url)) return false;
    if (state.size <= 0 || state.size > dl::kMaxPackageBytes) return false;
    if (state.segments.empty() || state.segments.size() > kMaxSegments) return false;
    // Example: size 10 with segments {0,3,4} and {5,10,9}. The first starts at 0 and has written
    // 0..2; the second starts at 5 and is complete because next is last + 1. expectedFirst ends at
    // 10, which equals size.
    int64_t expectedFirst = 0;
    for (const ResumeSegment& segment : state.segments) {
        if (segment.first != expectedFirst || segment.last < segment.first || segment.last >= state.size) return false;
        // next equal to first means nothing of the segment is written yet.
        if (segment.next < segment.first || segment.next > segment.last + 1) return false;
        expectedFirst = segment.last + 1;
    }
    return expectedFirst == state.size;
}

// Splits off the next line; a line must end with its newline, so a file cut
// short anywhere loses its last line and with it the end marker.
bool NextLine(std::string_view& text, std::string_view& line) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return true;
}

bool TakeField(std::string_view line, std::string_view key, std::string_view& value) {
    // The key must be followed by exactly one blank, so "md5x ..." or "md5" alone is refused. An
    // empty value passes here and is caught by later checks.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ') return false;
    value = line.substr(key.size() + 1);
    return true;
}

// Exactly three numbers, one blank apart.
std::optional<ResumeSegment> ParseSegment(std::string_view fields) {
    // With an extra blank, as in "1  2 3" or "1 2 3 4", a field is empty or holds a blank, and
    // ParseDecimal refuses it.
    const size_t firstBlank = fields.find(' ');
    if (firstBlank == std::string_view::npos) return std::nullopt;
    const size_t secondBlank = fields.find(' ', firstBlank + 1);
    if (secondBlank == std::string_view::npos) return std::nullopt;
    const std::optional<int64_t> first = ParseDecimal(fields.substr(0, firstBlank));
    const std::optional<int64_t> next = ParseDecimal(fields.substr(firstBlank + 1, secondBlank - firstBlank - 1));
    const std::optional<int64_t> last = ParseDecimal(fields.substr(secondBlank + 1));
    if (!first || !next || !last) return std::nullopt;
    return ResumeSegment{*first, *next, *last};
}

}  // namespace

// For segments {0,3,4} and {5,10,9} this gives 3 + 5 = 8 bytes.
int64_t ResumeState::WrittenBytes() const {
    int64_t written = 0;
    for (const ResumeSegment& segment : segments)
        written += segment.next - segment.first;
    return written;
}

std::string SerializeResumeState(const ResumeState& state) {
    // An empty text does not parse, because it has no header line.
    if (!IsConsistent(state)) return {};
    std::string text;
    text.append(kHeaderLine).append("\n");
    text.append("md5 ").append(state.md5).append("\n");
    // to_string of a positive value has no sign and no leading zero, which is what ParseDecimal
    // requires.
    text.append("size ").append(std::to_string(state.size)).append("\n");
    text.append("url ").append(state.url).append("\n");
    for (const ResumeSegment& segment : state.segments) {
        text.append("segment ").append(std::to_string(segment.first)).append(" ");
        text.append(std::to_string(segment.next)).append(" ").append(std::to_string(segment.last)).append("\n");
    }
    text.append(kEndLine).append("\n");
    return text;
}

std::optional<ResumeState> ParseResumeState(std::string_view text) {
    std::string_view line;
    std::string_view value;
    // Fields must come in exactly this order; swapped lines are rejected.
    if (!NextLine(text, line) || line != kHeaderLine) return std::nullopt;
    ResumeState state;
    if (!NextLine(text, line) || !TakeField(line, "md5", value)) return std::nullopt;
    state.md5 = std::string(value);
    if (!NextLine(text, line) || !TakeField(line, "size", value)) return std::nullopt;
    const std::optional<int64_t> size = ParseDecimal(value);
    if (!size) return std::nullopt;
    state.size = *size;
    if (!NextLine(text, line) || !TakeField(line, "url", value)) return std::nullopt;
    state.url = std::string(value);
    for (;;) {
        if (!NextLine(text, line)) return std::nullopt;
        if (line == kEndLine) break;
        // The count is checked before the push, so at most kMaxSegments segments are read.
        if (!TakeField(line, "segment", value) || state.segments.size() >= kMaxSegments) return std::nullopt;
        const std::optional<ResumeSegment> segment = ParseSegment(value);
        if (!segment) return std::nullopt;
        state.segments.push_back(*segment);
    }
    // Any bytes after the end line reject the whole file.
    if (!text.empty() || !IsConsistent(state)) return std::nullopt;
    return state;
}
