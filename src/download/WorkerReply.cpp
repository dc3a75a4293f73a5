/*
 * Builds the worker's ranged GET and classifies what arrived at the front of its receive buffer.
 * InspectReplyHead first tries to read a status from the text before any NUL. A 3xx is reported at
 * once with its Location targets, even before the header has ended. Otherwise the reply counts
 * only once CR LF CR LF is present, and the status then decides between body and refusal, and
 * whether leading bytes must be skipped.
 */
#include "download/WorkerReply.h"

#include <cstring>

#include "sys/TextOps.h"

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kLocation = "Location:";
constexpr size_t kStatusIndex = 9;
constexpr size_t kStatusChars = 3;
constexpr std::string_view kUserAgent = "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)";

// The text up to the first NUL, less as many bytes as it starts with line ends.
size_t HeaderTextLength(std::string_view buffered) {
    // find returns npos when there is no NUL, and min then gives the whole buffer.
    const size_t text = std::min(buffered.size(), buffered.find('\0'));
    size_t leading = 0;
    while (leading < text && (buffered[leading] == '\r' || buffered[leading] == '\n'))
        ++leading;
    return text - leading;
}

std::vector<std::string> LocationTargets(const std::vector<std::string>& lines) {
    std::vector<std::string> targets;
    for (const std::string& line : lines) {
        // The match is exact and case-sensitive, so "location:" is not seen. Blanks after the
        // colon are trimmed.
        if (line.compare(0, kLocation.size(), kLocation) == 0)
            targets.push_back(TrimLeft(std::string_view(line).substr(kLocation.size()), " "));
    }
    return targets;
}

constexpr int64_t kStatusWholeFile = 200;

// A status that could not be read (a header whose first piece was dropped)
// is taken on trust, as before; one that was read must name our range or the
// whole file.
bool CarriesRange(int64_t status) { return status == 0 || status == 206 || status == kStatusWholeFile; }

}  // namespace

std::string BuildRangeRequest(std::string_view path, std::string_view host, int64_t next, int64_t last) {
    std::string request;
    request.reserve(path.size() + host.size() + 200);
    request.append("GET ").append(path).append(" HTTP/1.1\r\n");
    request.append("Host:").append(host).append("\r\n");
    request.append("Accept:*/*\r\n");
    request.append("Range:bytes=").append(FormatInt64(next)).append("-").append(FormatInt64(last)).append("\r\n");
    request.append("User-Agent:").append(kUserAgent).append("\r\n");
    request.append("Connection:close\r\n\r\n");
    return request;
}

ReplyHead InspectReplyHead(std::string_view buffered, int64_t rangeStart) {
    ReplyHead head;
    const size_t textLength = HeaderTextLength(buffered);
    int64_t status = 0;
    if (textLength > 0) {
        const std::vector<std::string> lines = SplitAny(buffered.substr(0, textLength), "\r\n");
        // A text without a second line leaves status at 0, which CarriesRange accepts.
        if (lines.size() > 1) {
            status =
                ParseInt64(std::string_view(lines[0]).substr(std::min(lines[0].size(), kStatusIndex), kStatusChars));
            // A redirect is returned without waiting for the end of the header; its bodyOffset
            // stays 0.
            if (status >= 300 && status <= 399) {
                head.kind = ReplyHead::Kind::kRedirect;
                head.locations = LocationTargets(lines);
                return head;
            }
        }
    }
    const size_t end = buffered.find(kHeaderEnd);
    // Without the header end the kind stays kIncomplete.
    if (end == std::string_view::npos) return head;
    head.kind = CarriesRange(status) ? ReplyHead::Kind::kBody : ReplyHead::Kind::kRefused;
    head.bodyOffset = end + kHeaderEnd.size();
    // Example: a request for bytes from 5000 answered with 200 gives skipBytes 5000.
    if (status == kStatusWholeFile) head.skipBytes = rangeStart;
    return head;
}
