/*
 * Tests BuildRangeRequest and InspectReplyHead. InspectReplyHead sorts the front of a server reply
 * into a body (with its offset and the bytes to skip), a refusal, a redirect with its locations,
 * or a header still incomplete.
 */
#include "download/WorkerReply.h"

#include <gtest/gtest.h>

#include <string>

using Kind = ReplyHead::Kind;

// Header lines have no space after the colon, the range end is inclusive and the connection closes
// after the reply.
TEST(WorkerReply, RequestBytesAreExact) {
    EXPECT_EQ(BuildRangeRequest("/p/a.exe", "127.0.0.3", 300000, 499999),
              "GET /p/a.exe HTTP/1.1\r\nHost:127.0.0.3\r\nAccept:*/*\r\nRange:bytes=300000-499999\r\n"
              "User-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\nConnection:close\r\n\r\n");
}

TEST(WorkerReply, BodyStartsAfterTheHeaderOfARangedReply) {
    const std::string reply = "HTTP/1.1 206 Partial Content\r\nContent-Length: 3\r\n\r\nabc";
    // bodyOffset indexes the first byte after the blank line that ends the header.
    const ReplyHead head = InspectReplyHead(reply, 10);
    EXPECT_EQ(head.kind, Kind::kBody);
    EXPECT_EQ(reply.substr(head.bodyOffset), "abc");
}

// 200 and 206 give a body, 4xx and 5xx a refusal, and a header without its blank line is
// incomplete. A header with no status line is taken as a body.
TEST(WorkerReply, StatusDecidesWhatTheBytesAre) {
    const struct {
        const char* reply;
        int64_t rangeStart;
        Kind kind;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nA: b\r\n\r\nx", 0, Kind::kBody},
        // A server that ignores ranges: the whole file, its front skipped.
        {"HTTP/1.1 200 OK\r\nA: b\r\n\r\nx", 5, Kind::kBody},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", 0, Kind::kRefused},
        {"HTTP/1.1 503 Busy\r\nA: b\r\n\r\n", 0, Kind::kRefused},
        {"HTTP/1.1 206 Partial\r\nContent-Le", 0, Kind::kIncomplete},
        {"HTTP/1.1 206 Partial\r\n", 0, Kind::kIncomplete},
        {"", 0, Kind::kIncomplete},
        {"\r\n\r\n", 0, Kind::kBody},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InspectReplyHead(c.reply, c.rangeStart).kind, c.kind) << c.reply;
}

// A 200 answer to a ranged request carries the whole file, so skipBytes equals rangeStart, e.g.
// 1572867 leading bytes are discarded; 206 or an unread status skips none.
TEST(WorkerReply, WholeFileSkipsTheBytesInFrontOfTheRange) {
    const struct {
        const char* reply;
        int64_t rangeStart;
        int64_t skip;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\nabc", 1572867, 1572867},
        {"HTTP/1.1 200 OK\r\n\r\nabc", 0, 0},
        {"HTTP/1.1 206 Partial Content\r\n\r\nabc", 1572867, 0},
        {"\r\n\r\nabc", 1572867, 0},  // a status not read is taken as the range
    };
    for (const auto& c : cases)
        EXPECT_EQ(InspectReplyHead(c.reply, c.rangeStart).skipBytes, c.skip) << c.reply;
}

// Every Location header is listed in order, with or without a space after the colon; an unfinished
// header lists none.
TEST(WorkerReply, RedirectsListEveryLocation) {
    const ReplyHead head =
        InspectReplyHead("HTTP/1.1 302 Found\r\nLocation: http://a:81/x\r\nLocation:http://b/y\r\n\r\n", 0);
    EXPECT_EQ(head.kind, Kind::kRedirect);
    EXPECT_EQ(head.locations, (std::vector<std::string>{"http://a:81/x", "http://b/y"}));
    EXPECT_TRUE(InspectReplyHead("HTTP/1.1 301 Moved\r\nServer: x", 0).locations.empty());
}

// The second read is inspected on its own from mid-header. Because it holds the blank line, it
// yields the body after it.
TEST(WorkerReply, HeaderSplitAcrossReadsLosesOnlyTheFirstPiece) {
    EXPECT_EQ(InspectReplyHead("HTTP/1.1 206 Partial\r\nContent-Le", 0).kind, Kind::kIncomplete);
    const std::string second = "ngth: 3\r\n\r\nabc";
    const ReplyHead head = InspectReplyHead(second, 0);
    ASSERT_EQ(head.kind, Kind::kBody);
    EXPECT_EQ(second.substr(head.bodyOffset), "abc");
}
