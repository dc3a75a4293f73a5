/*
 * Tests what CTCPHttp sends and how it reads replies, against the local cloud server, which
 * records each request under its path so that the exact bytes can be compared. GET, HEAD and
 * multipart POST requests are checked byte for byte. Bodies are then read in plain, chunked and
 * malformed forms, and the tests cover a header cut at 4096 bytes, the send and receive time-outs,
 * and the ten-second limit on a reply header. Every case builds a fresh client, and each request
 * sends Connection: close.
 */
#include "net/TcpHttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/LocalCloud.h"

namespace {

using namespace netpeers;

class TcpHttpTest : public cloud::CloudTest {};

TEST_F(TcpHttpTest, RequestsReachTheServerByteForByte) {
    // Get takes the path and then the Host value; the query string and its percent escape go out
    // unchanged.
    EXPECT_EQ(CTCPHttp(kHttpHost, kHttpPort).Get("/ok5/get?a=1&b=%20", "api.tarvel.example"), "hello");
    EXPECT_EQ(Recorded("/ok5/get?a=1&b=%20"),
              "GET /ok5/get?a=1&b=%20 HTTP/1.1\r\nHost: api.tarvel.example\r\nConnection: close\r\n\r\n");

    // HEAD has its own header layout: no space after the colons, plus Accept and User-Agent lines;
    // contentLength is parsed from the reply.
    const ResponseHeader head = CTCPHttp(kHttpHost, kHttpPort).Head("/head/package.exe", "cdn.tarvel.example");
    EXPECT_EQ(head.status, "200");
    EXPECT_EQ(head.contentLength, 1234);
    EXPECT_EQ(Recorded("/head/package.exe"),
              "HEAD /head/package.exe HTTP/1.1\r\nHost:cdn.tarvel.example\r\nAccept:*/*\r\n"
              "User-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\nConnection:close\r\n\r\n");

    MultipartForm form;
    form.AddField("app_id", "12");
    // The reply's status is not looked at: a 201 body is returned as well.
    EXPECT_EQ(CTCPHttp(kHttpHost, kHttpPort).PostForm("/posted/v1/install/tolmar", "at.tarvel.example", form),
              "posted");
    // Each delimiter in the body is the header's boundary with two more leading dashes, as
    // multipart requires: 42 characters here, against 40 in the header.
    const std::string boundary = "-----------------------------7da1f4c300560";
    const std::string body =
        boundary + "\r\nContent-Disposition: form-data; name=\"app_id\"\r\n\r\n12\r\n" + boundary + "--\r\n";
    // 143 = 42 for the first delimiter + 55 for the part's line break, header, blank line, value
    // and line break + 42 for the closing delimiter + 4 for "--\r\n"; Content-Length below must
    // equal it.
    ASSERT_EQ(body.size(), 143u);
    EXPECT_EQ(Recorded("/posted/v1/install/tolmar"),
              "POST /posted/v1/install/tolmar HTTP/1.1\r\nHost: at.tarvel.example\r\n"
              "Content-Type: multipart/form-data; boundary=---------------------------7da1f4c300560\r\n"
              "Content-Length: 143\r\nConnection: close\r\n\r\n" +
                  body);
}

TEST_F(TcpHttpTest, EmptyFormIsPostedWithAnEmptyBody) {
    MultipartForm form;
    EXPECT_EQ(CTCPHttp(kHttpHost, kHttpPort).PostForm("/posted/empty", "", form), "posted");
    // With an empty host, no Host line is sent; with no fields, the boundary and the body are both
    // empty.
    EXPECT_EQ(Recorded("/posted/empty"),
              "POST /posted/empty HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=\r\n"
              "Content-Length: 0\r\nConnection: close\r\n\r\n");
}

TEST_F(TcpHttpTest, GetDecodesEveryBodyForm) {
    // The 29 characters that the chunked replies spread over their chunks.
    const std::string alphabetXyz = "abcdefghijklmnopqrstuvwxyzxyz";
    struct Case {
        const char* path;
        std::string body;
    } cases[] = {
        {"/ok5/a", "hello"},
        {"/chunked/a", alphabetXyz},
        {"/chunked-upper/a", alphabetXyz},
        {"/lowercase-length/a", "abcd"},  // not recognised: read as chunked
        {"/notfound/a", ""},
        {"/slow-header/a", "ok"},
    };
    for (const Case& c : cases) {
        CTCPHttp http(kHttpHost, kHttpPort);
        http.SetTimeouts(2000, 2000);
        // A 404 reply's body comes back as an empty string, not as a failure.
        EXPECT_EQ(http.Get(c.path, ""), c.body) << c.path;
    }
}

TEST_F(TcpHttpTest, BrokenRepliesFail) {
    struct Case {
        const char* path;
        const char* failure;
    } cases[] = {
        {"/not-chunked/a", "Read body stream error"},
        {"/bad-chunk-line/a", "Read body stream error"},
        {"/huge-chunk/a", "Reply body too large"},
        {"/huge-length/a", "Reply body too large"},
        {"/cut-body/a", "Server can't send data"},
        {"/cut-header/a", "Server can't send data"},
        {"/close/a", "Server can't send data"},
        // Wine's wait for something to read takes the reset's error, and the
        // read that follows finds the connection closed.
        {"/reset-body/a", "Server can't send data"},
        {"/stall/a", "socket recv failed"},  // the receive time-out
    };
    for (const Case& c : cases) {
        CTCPHttp http(kHttpHost, kHttpPort);
        // One-second time-outs keep the stalled case to about a second.
        http.SetTimeouts(1000, 1000);
        EXPECT_EQ(FailureOf([&] { http.Get(c.path, ""); }), c.failure) << c.path;
    }
}

TEST_F(TcpHttpTest, ServerResettingWhileTheBodyIsSentFailsTheSend) {
    MultipartForm form;
    // Far more than the socket buffers take, so sending is still going on
    // when the reset arrives.
    form.AddField("file", std::string(32 * 1024 * 1024, 'x'));
    CTCPHttp http(kHttpHost, kHttpPort);
    http.SetTimeouts(5000, 5000);
    // The reset arrives while the body is still being written, so it is the send that fails, not
    // the read of the reply.
    EXPECT_EQ(FailureOf([&] { http.PostForm("/reset-on-request/a", "", form); }), "socket send failed");
}

TEST_F(TcpHttpTest, LongHeaderIsCutAt4096Bytes) {
    const ResponseHeader head = CTCPHttp(kHttpHost, kHttpPort).Head("/long-header/a", "");
    EXPECT_EQ(head.status, "200");
    EXPECT_EQ(head.contentLength, 0);  // its line lies beyond the cut
    // Each stored line lost its CRLF, so 2 bytes are added back per line; the cut at 4096 can fall
    // inside a line ending, hence the range from 4096 to 4098.
    size_t bytes = 0;
    for (const std::string& line : head.lines)
        bytes += line.size() + 2;
    EXPECT_GE(bytes, 4096u);
    EXPECT_LE(bytes, 4098u);
}

TEST_F(TcpHttpTest, AReplyHeaderThatCrawlsFailsTenSecondsAfterTheRequest) {
    // Each byte well within the receive time-out, the header far beyond ten seconds.
    cloud::Set("dribble_count=1&dribble_seconds=0.25");
    // Another server, whose delivery of the reply is slowed by the setting above.
    CTCPHttp http(endpoints::kCdnHost, endpoints::kHttpPort);
    // Each byte arrives well within 3000 ms, so only the overall limit on the header can end the
    // read.
    http.SetTimeouts(3000, 3000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailureOf([&] { http.Get("/pkg/tarvel_setup.exe", endpoints::kCdnHost); }), "socket recv failed");
    const auto took = std::chrono::steady_clock::now() - start;
    // About ten seconds after the request: from 9900 to 11000 ms.
    EXPECT_GE(took, std::chrono::milliseconds(9900));
    EXPECT_LE(took, std::chrono::milliseconds(11000));
}

TEST_F(TcpHttpTest, RefusedConnectionFailsAndRecordsNothing) {
    CTCPHttp http(kHttpHost, kDeadPort);
    EXPECT_EQ(FailureOf([&] { http.Get("/ok5/a", ""); }), "Connect failed");
    // The direct attempt fails, the retry with no system proxy fails too, and only the first
    // failure is counted.
    EXPECT_EQ(http.ConnectFailures(), 1);
    EXPECT_EQ(http.Proxy().type, 0);  // no system proxy: the retry went direct
    EXPECT_EQ(GetNetworkRecord().GetProxy().type, 0);
}

}  // namespace
