/*
 * Turns requests into bytes and response bytes into fields for the HTTP client. The three request
 * builders share RequestLine and HostLine and differ in their header lines. HeaderEndScanner is
 * fed one byte at a time until the header ends. ParseResponseHeader then splits the collected
 * bytes into lines and takes the status and the first Content-Length from them. ParseTunnelReply
 * and ParseChunkSizeLine read the status at the same fixed offset and a chunk size in hexadecimal.
 */
#include "net/HttpMessage.h"

#include <limits>

#include "sys/TextOps.h"

namespace {

constexpr std::string_view kContentLength = "Content-Length:";
constexpr size_t kStatusOffset = 9;
constexpr size_t kStatusLength = 3;
constexpr size_t kMaxChunkDigits = 8;

std::string RequestLine(std::string_view method, std::string_view path) {
    std::string line(method);
    line += ' ';
    line += path;
    line += " HTTP/1.1\r\n";
    return line;
}

std::string HostLine(std::string_view prefix, std::string_view host) {
    // An empty string adds nothing to the request.
    if (host.empty()) return {};
    std::string line(prefix);
    line += host;
    line += "\r\n";
    return line;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

}  // namespace

std::string BuildGetRequest(std::string_view path, std::string_view host) {
    return RequestLine("GET", path) + HostLine("Host: ", host) + "Connection: close\r\n\r\n";
}

std::string BuildHeadRequest(std::string_view path, std::string_view host) {
    return RequestLine("HEAD", path) + HostLine("Host:", host) + "Accept:*/*\r\n" +
           "User-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n" + "Connection:close\r\n" + "\r\n";
}

std::string BuildPostRequestHeader(std::string_view path, std::string_view host, std::string_view boundary,
                                   uint64_t contentLength) {
    // The boundary line in the body carries two more dashes than the header names.
    const std::string_view named = boundary.size() >= 2 ? boundary.substr(2) : boundary;
    return RequestLine("POST", path) + HostLine("Host: ", host) +
           "Content-Type: multipart/form-data; boundary=" + std::string(named) + "\r\n" +
           "Content-Length: " + std::to_string(contentLength) + "\r\n" + "Connection: close\r\n\r\n";
}

bool HeaderEndScanner::Feed(char byte) {
    static constexpr char kEnd[] = "\r\n\r\n";
    // matched_ indexes the next expected byte of CR LF CR LF.
    if (byte == kEnd[matched_]) {
        ++matched_;
    } else {
        // A CR that breaks a partial match can begin a new one. In "\r\n\r\r\n\r\n" the fourth
        // byte resets matched_ to 1, and the following "\n\r\n" completes the end.
        matched_ = byte == '\r' ? 1 : 0;
    }
    if (matched_ < 4) return false;
    // Reset so the same scanner can watch another header.
    matched_ = 0;
    return true;
}

ResponseHeader ParseResponseHeader(std::string_view raw) {
    ResponseHeader header;
    header.lines = SplitAny(raw, "\r\n");
    // The line must be longer than 11 characters: "HTTP/1.1 200" has 12 and gives "200".
    if (!header.lines.empty() && header.lines.front().size() > kStatusOffset + 2) {
        header.status = header.lines.front().substr(kStatusOffset, kStatusLength);
    }
    for (const std::string& line : header.lines) {
        // The match is case-sensitive and needs at least one character after the colon. Only the
        // first matching line counts.
        if (line.size() <= kContentLength.size() || line.compare(0, kContentLength.size(), kContentLength) != 0) {
            continue;
        }
        header.contentLength = ParseInt64(std::string_view(line).substr(kContentLength.size()));
        break;
    }
    return header;
}

TunnelReply ParseTunnelReply(std::string_view reply) {
    // Buffers filled by recv are read only up to the first NUL.
    const std::string_view text = reply.substr(0, reply.find('\0'));
    if (text.size() <= kStatusOffset + 2) return TunnelReply::kFailed;
    switch (ParseInt64(text.substr(kStatusOffset, kStatusLength))) {
        case 200:
            return TunnelReply::kOpen;
        case 403:
        case 405:
        case 501:
            return TunnelReply::kRefused;
        default:
            return TunnelReply::kFailed;
    }
}

int32_t ParseChunkSizeLine(std::string_view line) {
    const size_t end = line.find("\r\n");
    if (end == std::string_view::npos) return -1;
    // A bare CR LF gives 0.
    if (end == 0) return 0;
    // At most 8 hex digits, so the uint32_t value cannot overflow.
    if (end > kMaxChunkDigits) return -1;
    uint32_t value = 0;
    for (size_t i = 0; i < end; ++i)
        value = value * 16 + static_cast<uint32_t>(HexDigitValue(line[i]));
    // "7FFFFFFF" is the largest size accepted; "80000000" returns -1.
    if (value > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return -1;
    return static_cast<int32_t>(value);
}
