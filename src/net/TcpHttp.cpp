/*
 * Runs the installer's HTTP requests over CTCPClient. Each public request connects anew and sends
 * its request with a reply-header deadline. It then reads the header one byte at a time up to the
 * blank line, clears the deadline, and reads either a Content-Length body or a chunked one. Both
 * body kinds are capped at net::kMaxReplyBodyBytes.
 */
#include "net/TcpHttp.h"

#include "net/NetConstants.h"
#include "sys/CorvanError.h"

namespace {

constexpr char kStatusOk[] = "200";

}  // namespace

// Throws when resolution fails, so no object exists without a server address.
CTCPHttp::CTCPHttp(const std::string& host, uint16_t port) { ResolveWithFallback(host, port); }

std::string CTCPHttp::Get(const std::string& path, const std::string& host) {
    Connect();
    SendRequest(BuildGetRequest(RequestTarget(path), host));
    const ResponseHeader header = ReadResponseHeader();
    // The body of a non-200 reply is never read; the connection is not reused.
    if (header.status != kStatusOk) return {};
    return ReadLength(header);
}

ResponseHeader CTCPHttp::Head(const std::string& path, const std::string& host) {
    Connect();
    SendRequest(BuildHeadRequest(RequestTarget(path), host));
    return ReadResponseHeader();
}

std::string CTCPHttp::PostForm(const std::string& path, const std::string& host, MultipartForm& form) {
    // PrepareForm must come first: Boundary and TotalLength used in the header depend on it.
    form.PrepareForm();
    Connect();
    SendRequest(BuildPostRequestHeader(RequestTarget(path), host, form.Boundary(), form.TotalLength()));
    std::string piece;
    while (form.NextPiece(piece)) {
        if (!piece.empty()) SendAll(piece);
    }
    return ReadLength(ReadResponseHeader());
}

void CTCPHttp::SendRequest(std::string_view request) {
    // A header that crawls in byte by byte never trips the receive time-out.
    SetReplyDeadline(net::kReplyHeaderDeadlineMs);
    SendAll(request);
}

ResponseHeader CTCPHttp::ReadResponseHeader() {
    std::string raw;
    HeaderEndScanner scanner;
    // Reading single bytes leaves the body unread on the socket. At the size cap the partial
    // header is parsed as it stands.
    while (raw.size() < net::kMaxResponseHeaderBytes) {
        char byte;
        RecvExact(1, &byte);
        raw += byte;
        if (scanner.Feed(byte)) break;
    }
    // Body reads are then bounded only by the receive time-out.
    ClearReplyDeadline();
    return ParseResponseHeader(raw);
}

std::string CTCPHttp::ReadLength(const ResponseHeader& header) {
    // A length of 0 or less selects the chunked reader.
    return header.contentLength > 0 ? ReadBody(header.contentLength) : ReadChunkedBody();
}

std::string CTCPHttp::ReadBody(int64_t length) {
    if (length > net::kMaxReplyBodyBytes) throw CorvanError("Reply body too large");
    std::string body(static_cast<size_t>(length), '\0');
    RecvExact(body.size(), body.data());
    return body;
}

std::string CTCPHttp::ReadChunkLine() {
    std::string line;
    // A line ends at CRLF or at net::kMaxChunkLineBytes, whichever comes first.
    while (line.size() < net::kMaxChunkLineBytes) {
        char byte;
        RecvExact(1, &byte);
        line += byte;
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) break;
    }
    return line;
}

std::string CTCPHttp::ReadChunkedBody() {
    std::string body;
    for (;;) {
        int32_t size = ParseChunkSizeLine(ReadChunkLine());
        // The empty line after a chunk's data comes before the next size.
        if (size == 0) size = ParseChunkSizeLine(ReadChunkLine());
        if (size < 0) throw CorvanError("Read body stream error");
        if (size == 0) return body;
        // Summed in 64 bits before the resize, so the cap is checked before any memory grows.
        if (static_cast<int64_t>(body.size()) + size > net::kMaxReplyBodyBytes) {
            throw CorvanError("Reply body too large");
        }
        const size_t start = body.size();
        body.resize(start + static_cast<size_t>(size));
        RecvExact(static_cast<size_t>(size), body.data() + start);
    }
}
