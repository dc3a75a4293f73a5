// The animated banner against a loopback peer of its own: when it goes online,
// how it plays, what it does with bad answers and how fast it stops.
#include <winsock2.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sys/FileUtil.h"
#include "sys/Win32Handle.h"
#include "sys/XMutex.h"
#include "tests/support/FreshNetworkRecord.h"
#include "tests/support/Stopwatch.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DibCanvas.h"
#include "ui/MovieResource.h"
#include "ui/PkgMessages.h"

namespace {

// Writes the low byte first, as GIF stores every 16-bit field: 0x00C8 becomes the bytes 0xC8,
// 0x00.
void PutLittle16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// LZW data of 2-bit pixels that a decoder never has to grow a table for:
// every pixel follows a clear code, so every code stays 3 bits wide.
std::string LiteralPixels(size_t count, uint8_t colour) {
    // With a minimum code size of 2, the GIF LZW clear code is 1 << 2 = 4 and the end code is the
    // next one, 5. Pixel codes 0..3 sit below both.
    constexpr uint32_t kClear = 4;
    constexpr uint32_t kEnd = 5;
    // For count pixels this holds 2 * count + 1 codes. The banner's 8 pixels give 17 codes, 51
    // bits in all.
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < count; ++i) {
        codes.push_back(kClear);
        codes.push_back(colour);
    }
    codes.push_back(kEnd);
    std::string bytes;
    uint32_t bits = 0;
    int used = 0;
    for (uint32_t code : codes) {
        // Codes are packed least significant bit first: each new code goes above the bits still
        // waiting. A clear (4) then colour 1 gives 0b001100 in the low six bits.
        bits |= code << used;
        used += 3;
        // Whole bytes are emitted as soon as eight bits wait. Before a code is added fewer than 8
        // bits are held, so at most 10 are ever pending.
        while (used >= 8) {
            bytes += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            used -= 8;
        }
    }
    // The remaining bits go out zero-padded in one last byte. With 51 bits, that is 6 full bytes
    // plus one byte holding 3 bits, 7 bytes in all.
    if (used > 0) bytes += static_cast<char>(bits & 0xFF);
    return bytes;
}

// A 4 x 2 GIF with one frame per delay (hundredths of a second), black and
// white in turn.
std::string Gif(const std::vector<uint16_t>& delays) {
    constexpr uint16_t kWidth = 4;
    constexpr uint16_t kHeight = 2;
    std::string gif = "GIF89a";
    PutLittle16(gif, kWidth);
    PutLittle16(gif, kHeight);
    // The packed byte 0x80 sets the global colour table flag with size field 0, which means 2
    // entries. Background index and pixel aspect are both 0.
    gif += std::string("\x80\x00\x00", 3);              // a global table of two colours
    gif += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);  // black, white
    // Only a multi-frame picture gets the NETSCAPE2.0 application block. Its sub-block sets a loop
    // count of 0, which means repeat forever, so a one-frame picture plays just once.
    if (delays.size() > 1)
        gif += std::string(
            "\x21\xFF\x0B"
            "NETSCAPE2.0"
            "\x03\x01\x00\x00\x00",
            19);
    for (size_t i = 0; i < delays.size(); ++i) {
        // Graphic control extension: introducer, label 0xF9, block size 4 and no flags. Then comes
        // the frame's delay, a transparent index of 0 and the block terminator.
        gif += std::string("\x21\xF9\x04\x00", 4);
        PutLittle16(gif, delays[i]);
        gif += std::string("\x00\x00", 2);
        // Image descriptor: the frame starts at 0,0 and covers the whole 4 x 2 canvas. Its packed
        // byte 0 means it has no local colour table.
        gif += '\x2C';
        PutLittle16(gif, 0);
        PutLittle16(gif, 0);
        PutLittle16(gif, kWidth);
        PutLittle16(gif, kHeight);
        gif += '\x00';
        gif += '\x02';  // minimum code size
        // Frame i uses colour index i % 2, so frames alternate black (0) and white (1).
        const std::string data = LiteralPixels(kWidth * kHeight, static_cast<uint8_t>(i % 2));
        // The frame's data goes in a single sub-block whose length is this one byte; for the 8
        // pixels that length is 7. The 0 after the data ends the frame's sub-blocks.
        gif += static_cast<char>(data.size());
        gif += data;
        gif += '\x00';
    }
    // The GIF trailer byte ends the file.
    gif += '\x3B';
    return gif;
}

std::string ConfigReply(const std::string& code, const std::string& gifUrl) {
    // Both values are pasted into the JSON as they are, so they must not contain quotes or
    // backslashes.
    return "{\"code\":\"" + code + "\",\"data\":{\"ProductsShow\":{\"gif_url\":\"" + gifUrl + "\"}}}";
}

// A loopback HTTP server on a port of its own. It answers each path with a
// scripted reply, or reads the request and stays silent, and counts requests.
class BannerPeer {
public:
    // The server binds loopback port 0 so the system picks a free port, then reads it back with
    // getsockname. The thread starts last, once listener_ and port_ are ready.
    BannerPeer() {
        WSADATA data;
        ::WSAStartup(0x0202, &data);
        listener_.Reset(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        ::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_.Get(), 8);
        int length = sizeof address;
        ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ::ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~BannerPeer() {
        // Serve checks stop_ every 20 ms, so the join waits at most one poll plus any Answer in
        // progress, including its pause. silent_ is cleared only after the join, because until
        // then the server thread alone touches it.
        stop_ = true;
        thread_.join();
        silent_.clear();
        listener_.Reset();
        ::WSACleanup();
    }

    uint16_t Port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    void Reply(const std::string& path, std::string body, int status = 200) {
        CXMutexLock hold(lock_);
        // A later call for the same path replaces the earlier route, whatever its kind.
        routes_[path] = {status, std::move(body), false, 0};
    }
    // A reply that starts only after a pause, as over a slow link.
    void LateReply(const std::string& path, std::string body, DWORD pauseMs) {
        CXMutexLock hold(lock_);
        routes_[path] = {200, std::move(body), false, pauseMs};
    }
    void Silent(const std::string& path) {
        CXMutexLock hold(lock_);
        routes_[path] = {0, "", true, 0};
    }
    int Requests(const std::string& path) {
        CXMutexLock hold(lock_);
        // operator[] inserts a zero count for a path never requested, so unseen paths read as 0.
        return counts_[path];
    }
    int AllRequests() {
        CXMutexLock hold(lock_);
        int all = 0;
        for (const auto& [path, count] : counts_)
            all += count;
        return all;
    }

private:
    struct Route {
        int status;
        std::string body;
        bool silent;
        DWORD pauseMs;
    };

    // One connection is handled at a time on this thread. A LateReply's pause therefore holds back
    // every connection queued behind it.
    void Serve() {
        while (!stop_) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(listener_.Get(), &readable);
            timeval wait{0, 20000};
            // Winsock ignores the first argument of select. A timeout or error just loops back to
            // check stop_ again.
            if (::select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
            SocketHandle connection(::accept(listener_.Get(), nullptr, nullptr));
            if (connection) Answer(std::move(connection));
        }
    }

    void Answer(SocketHandle connection) {
        const std::string path = RequestPath(connection.Get());
        // Any path without a route, the empty path included, is answered 404 with an empty body,
        // and it is still counted.
        Route route{404, "", false, 0};
        {
            CXMutexLock hold(lock_);
            ++counts_[path];
            // The route is copied under the lock so that Reply calls on the test thread cannot
            // change it while it is being sent.
            if (routes_.count(path) != 0) route = routes_[path];
        }
        if (route.silent) {
            // A silent connection is kept open unanswered, so the client sees neither a reply nor
            // a close until the destructor clears silent_.
            silent_.push_back(std::move(connection));
            return;
        }
        ::Sleep(route.pauseMs);
        const std::string reply = "HTTP/1.1 " + std::to_string(route.status) +
                                  " Scripted\r\nContent-Length: " + std::to_string(route.body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + route.body;
        ::send(connection.Get(), reply.data(), static_cast<int>(reply.size()), 0);
        ::shutdown(connection.Get(), SD_SEND);
    }

    // Reads until the blank line that ends the headers, or until close, error or the 2 s receive
    // timeout. It returns the text between the first two spaces, so "GET /config HTTP/1.1" gives
    // "/config". Without two spaces it returns "".
    static std::string RequestPath(SOCKET connection) {
        const DWORD waitMs = 2000;
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&waitMs), sizeof waitMs);
        std::string request;
        char piece[512];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int received = ::recv(connection, piece, sizeof piece, 0);
            if (received <= 0) break;
            request.append(piece, static_cast<size_t>(received));
        }
        const size_t start = request.find(' ');
        const size_t end = request.find(' ', start + 1);
        return start == std::string::npos || end == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
    }

    SocketHandle listener_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    CXMutex lock_;
    std::map<std::string, Route> routes_;
    std::map<std::string, int> counts_;
    std::vector<SocketHandle> silent_;  // the server thread's alone until it ends
};

// A loopback port that nothing listens on.
uint16_t FreePort() {
    // Binds port 0 to learn a free loopback port, and never listens. The probe closes on return,
    // so connecting to that port is refused.
    SocketHandle probe(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    ::bind(probe.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    ::getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ::ntohs(address.sin_port);
}

std::string ReadBytes(const std::wstring& path) {
    FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return {};
    // The string is sized from the file's reported size, then cut to what ReadFile actually
    // delivered. An unopenable file or a failed read gives "".
    std::string bytes(static_cast<size_t>(QueryFileSize(path)), '\0');
    DWORD read = 0;
    if (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return {};
    bytes.resize(read);
    return bytes;
}

template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = 5000) {
    // Polls every 5 ms and returns true as soon as the condition holds, even on the first check.
    // Unsigned tick arithmetic keeps the elapsed time right across a GetTickCount wrap.
    const DWORD start = ::GetTickCount();
    while (!condition()) {
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(5);
    }
    return true;
}

class MovieTest : public uitest::GdiplusTest {
protected:
    MovieTest()
        : window_(::CreateWindowExW(0, L"Static", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}

    std::unique_ptr<CMovieResource> Movie(const std::string& configPath, const std::string& host = "127.0.0.1",
                                          uint16_t port = 0) {
        // A port of 0 stands for the peer's own port. The 2.0 aspect ratio matches the 200 x 100
        // rectangle.
        auto movie = std::make_unique<CMovieResource>(3, nullptr, window_.Get(), host, port != 0 ? port : peer_.Port(),
                                                      configPath, placeholder_.get());
        movie->aspectRatio = 2.0;
        movie->SetRect(0, 0, kWidth, kHeight);
        return movie;
    }
    // A banner that plays the GIF with these delays.
    std::unique_ptr<CMovieResource> Playing(const std::vector<uint16_t>& delays) {
        peer_.Reply("/config", ConfigReply("server.success", peer_.Url("/anim.gif")));
        peer_.Reply("/anim.gif", Gif(delays));
        return Movie("/config");
    }
    static void Paint(CMovieResource& movie, CDibCanvas& canvas) { movie.Draw(canvas.Dc()); }

    // When each repaint request that arrives within milliseconds was posted.
    std::vector<DWORD> Repaints(DWORD milliseconds) {
        // Drains only WM_PKG_REPAINT messages addressed to this window and keeps each one's
        // posting time from msg.time, sleeping 2 ms between sweeps.
        std::vector<DWORD> posted;
        Stopwatch clock;
        while (clock.Milliseconds() < milliseconds) {
            MSG msg;
            while (::PeekMessageW(&msg, window_.Get(), WM_PKG_REPAINT, WM_PKG_REPAINT, PM_REMOVE))
                posted.push_back(msg.time);
            ::Sleep(2);
        }
        return posted;
    }

    // Waits for count repaint requests, for at most timeoutMs: under load
    // the frames come late, never fewer. Answers how many arrived.
    size_t AwaitRepaints(size_t count, DWORD timeoutMs = 10000) {
        size_t seen = 0;
        Stopwatch clock;
        while (seen < count && clock.Milliseconds() < timeoutMs)
            seen += Repaints(20).size();
        return seen;
    }

    static constexpr int32_t kWidth = 200;
    static constexpr int32_t kHeight = 100;

    FreshNetworkRecord network_;
    BannerPeer peer_;
    WindowHandle window_;
    std::unique_ptr<CSkinImage> placeholder_ = uitest::SkinPicture("install_banner.png");
};

TEST_F(MovieTest, GoesOnlineAfterTheFirstPaintAndPlaysFramesWithTheirOwnDelays) {
    // 100 ms, no delay (played as 100 ms, as browsers do), 250 ms.
    auto movie = Playing({10, 0, 25});
    ::Sleep(300);
    // After 300 ms with no paint, the peer has seen no request at all.
    EXPECT_EQ(peer_.AllRequests(), 0);
    EXPECT_TRUE(Repaints(0).empty());

    CDibCanvas canvas(nullptr, kWidth, kHeight);
    Paint(*movie, canvas);
    // Painting is what brings the banner online: both requests and the frames follow within these
    // 2000 ms.
    const std::vector<DWORD> posted = Repaints(2000);
    EXPECT_EQ(peer_.Requests("/config"), 1);
    EXPECT_EQ(peer_.Requests("/anim.gif"), 1);
    ASSERT_TRUE(movie->HasMovie());
    EXPECT_EQ(movie->FrameCount(), 3);
    // 4 x 2 pixels fitted into 200 x 100.
    EXPECT_EQ(movie->MovieRect(), (IntRect{0, 0, 200, 100}));

    // The first request shows frame 0 at once; each later one follows the
    // delay of the frame before it, late by at most what a busy machine
    // takes to wake the worker.
    const DWORD expected[] = {100, 100, 250, 100, 100, 250};
    // Six gaps need seven requests. One cycle of the three delays takes 450 ms, so 2000 ms leaves
    // room for about four cycles.
    ASSERT_GE(posted.size(), std::size(expected) + 1);
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DWORD gap = posted[i + 1] - posted[i];
        // Gaps are unsigned tick differences. A gap may be up to 15 ms short, allowing for the
        // coarse tick of GetTickCount, and up to 80 ms long.
        EXPECT_GE(gap + 15, expected[i]) << "gap " << i;
        EXPECT_LE(gap, expected[i] + 80) << "gap " << i;
    }
    Paint(*movie, canvas);
}

TEST_F(MovieTest, AOneFramePictureIsAskedToBePaintedOnce) {
    auto movie = Playing({50});
    CDibCanvas canvas(nullptr, kWidth, kHeight);
    Paint(*movie, canvas);
    // A one-frame GIF has no looping block, so exactly one request to paint comes, and then the
    // worker ends.
    EXPECT_EQ(Repaints(1000).size(), 1u);
    EXPECT_TRUE(WaitUntil([&] { return !movie->IsRunning(); }));
    EXPECT_TRUE(movie->HasMovie());
    EXPECT_EQ(movie->FrameCount(), 1);
}

TEST_F(MovieTest, PausedFramesAdvanceWithoutRepaintRequests) {
    // Delays of 5 hundredths give a frame every 50 ms.
    auto movie = Playing({5, 5, 5});
    CDibCanvas canvas(nullptr, kWidth, kHeight);
    Paint(*movie, canvas);
    EXPECT_GE(AwaitRepaints(3), 3u);

    movie->paused = true;
    // This drains, and does not count, a request that may have been posted just before the pause
    // took effect.
    Repaints(60);  // one may have been on its way
    std::set<int32_t> framesSeen;
    Stopwatch clock;
    size_t requests = 0;
    // While paused, CurrentFrame must take at least two values with no repaint request in between.
    // This shows that frames keep advancing but are not announced.
    while (framesSeen.size() < 2 && clock.Milliseconds() < 10000) {
        framesSeen.insert(movie->CurrentFrame());
        requests += Repaints(20).size();
    }
    // Another 100 ms catches a request that might come late.
    requests += Repaints(100).size();
    EXPECT_EQ(requests, 0u);
    EXPECT_GE(framesSeen.size(), 2u);

    movie->paused = false;
    EXPECT_GE(AwaitRepaints(2), 2u);
}

// Each reply keeps the banner waiting longer than a page takes to answer on
// a good link, but well within what the gateway's own queries allow.
TEST_F(MovieTest, ASlowLinkStillGetsTheAnimation) {
    // The two replies come one after the other, so the banner needs at least 3000 ms. The wait
    // allows 4 * 1500 + 5000 = 11000 ms.
    constexpr DWORD kPauseMs = 1500;
    peer_.LateReply("/late-config", ConfigReply("server.success", peer_.Url("/late.gif")), kPauseMs);
    peer_.LateReply("/late.gif", Gif({10, 10}), kPauseMs);
    auto movie = Movie("/late-config");
    CDibCanvas canvas(nullptr, kWidth, kHeight);
    Paint(*movie, canvas);
    EXPECT_TRUE(WaitUntil([&] { return movie->HasMovie(); }, 4 * kPauseMs + 5000));
    EXPECT_EQ(peer_.Requests("/late.gif"), 1);
}

TEST_F(MovieTest, AnyFailureKeepsThePlaceholder) {
    const std::string stillPicture = ReadBytes(uitest::BuildTreePath("/generated/skin/install_banner.png"));
    ASSERT_FALSE(stillPicture.empty());
    peer_.Reply("/refused", ConfigReply("server.failure", peer_.Url("/anim.gif")));
    peer_.Reply("/no-host", ConfigReply("server.success", "http:"));
    peer_.Reply("/gone", ConfigReply("server.success", peer_.Url("/missing.gif")));
    peer_.Reply("/garbage", ConfigReply("server.success", peer_.Url("/garbage.gif")));
    peer_.Reply("/garbage.gif", "GIF89a but nothing more");
    peer_.Reply("/still", ConfigReply("server.success", peer_.Url("/still.png")));
    peer_.Reply("/still.png", stillPicture);
    peer_.Reply("/not-json", "<html>busy</html>");
    // The body would succeed on its own, so only the 500 status rejects this reply.
    peer_.Reply("/error", ConfigReply("server.success", peer_.Url("/anim.gif")), 500);
    peer_.Reply("/anim.gif", Gif({10, 10}));

    const uint16_t closedPort = FreePort();
    const struct {
        const char* name;
        const char* host;
        uint16_t port;  // 0: the peer's
        const char* path;
    } cases[] = {
        {"no gateway host", "", 0, "/anim.gif"},
        {"nothing listens", "127.0.0.1", closedPort, "/anim.gif"},
        {"another code", "127.0.0.1", 0, "/refused"},
        {"not JSON", "127.0.0.1", 0, "/not-json"},
        {"status 500", "127.0.0.1", 0, "/error"},
        {"address without a host", "127.0.0.1", 0, "/no-host"},
        {"animation missing", "127.0.0.1", 0, "/gone"},
        {"animation not decodable", "127.0.0.1", 0, "/garbage"},
        {"a picture without frame delays", "127.0.0.1", 0, "/still"},
    };
    // A plain image resource with the same picture, ratio and rectangle draws the reference image.
    // After each failure, the three sampled pixels must match it.
    CImageResource placeholder(0, nullptr, kTypeImage);
    placeholder.SetImage(placeholder_.get());
    placeholder.aspectRatio = 2.0;
    placeholder.SetRect(0, 0, kWidth, kHeight);
    CDibCanvas expected(nullptr, kWidth, kHeight);
    placeholder.Draw(expected.Dc());
    for (const auto& c : cases) {
        auto movie = Movie(c.path, c.host, c.port);
        CDibCanvas canvas(nullptr, kWidth, kHeight);
        Paint(*movie, canvas);
        EXPECT_TRUE(WaitUntil([&] { return !movie->IsRunning(); })) << c.name;
        EXPECT_FALSE(movie->HasMovie()) << c.name;
        EXPECT_TRUE(Repaints(0).empty()) << c.name;
        Paint(*movie, canvas);
        for (const auto& [x, y] : {std::pair{100, 50}, std::pair{30, 20}, std::pair{170, 80}})
            EXPECT_EQ(canvas.Pixel(x, y), expected.Pixel(x, y)) << c.name << " at " << x << "," << y;
    }
    // Two cases point their config at /anim.gif, and neither may fetch it. The "no gateway host"
    // case asks for /anim.gif as its config but has no host, and "nothing listens" goes to the
    // closed port. So a count of 0 shows that none of the cases reached the animation on the peer.
    EXPECT_EQ(peer_.Requests("/anim.gif"), 0);
}

// Whatever the worker is doing, a request that gets no answer included, it
// ends within a second of the destructor's stop request.
TEST_F(MovieTest, DestructionEndsTheWorkerWithinASecond) {
    peer_.Silent("/silent-config");
    peer_.Reply("/slow", ConfigReply("server.success", peer_.Url("/silent.gif")));
    peer_.Silent("/silent.gif");
    enum class Until { kNothing, kRequest, kMovie };
    // painted decides whether the worker was brought online. until selects what to wait for before
    // destroying the banner: nothing, the first request to requestPath, or a loaded animation.
    const struct {
        const char* key;  // of the recorded stop time
        bool painted;
        const char* configPath;
        Until until;
        const char* requestPath;
    } cases[] = {
        {"stop_ms_before_first_paint", false, "/silent-config", Until::kNothing, nullptr},
        {"stop_ms_gateway_silent", true, "/silent-config", Until::kRequest, "/silent-config"},
        {"stop_ms_animation_silent", true, "/slow", Until::kRequest, "/silent.gif"},
        {"stop_ms_playing", true, "/config", Until::kMovie, nullptr},
    };
    peer_.Reply("/config", ConfigReply("server.success", peer_.Url("/anim.gif")));
    // Delays of 100 hundredths mean the playing case spends a full second inside each frame.
    peer_.Reply("/anim.gif", Gif({100, 100}));
    for (const auto& c : cases) {
        auto movie = Movie(c.configPath);
        CDibCanvas canvas(nullptr, kWidth, kHeight);
        if (c.painted) Paint(*movie, canvas);
        if (c.until == Until::kRequest) {
            ASSERT_TRUE(WaitUntil([&] { return peer_.Requests(c.requestPath) == 1; })) << c.key;
        } else if (c.until == Until::kMovie) {
            ASSERT_TRUE(WaitUntil([&] { return movie->HasMovie(); })) << c.key;
        }
        Stopwatch clock;
        // Destroying the banner runs its stop and wait. Only that destruction is timed.
        movie.reset();
        const long long stopMs = clock.Milliseconds();
        // The stop time is recorded as a property in the test's XML output, under the case's key.
        RecordProperty(c.key, static_cast<int>(stopMs));
        EXPECT_LT(stopMs, 1000) << c.key;
    }
    // The case that was never painted must not have made a request. Only the gateway-silent case
    // asked for this path, so the count is exactly 1.
    EXPECT_EQ(peer_.Requests("/silent-config"), 1);
}

}  // namespace
