#include "ui/MovieResource.h"

#include <shlwapi.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include "net/TcpHttp.h"
#include "server/GatewayReply.h"
#include "server/ServerConstants.h"
#include "ui/PkgMessages.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

constexpr DWORD kMillisecondsPerDelayUnit = 10;
constexpr DWORD kLongestWaitMs = INFINITE - 1;
// The frame dimension of GIF animations.
constexpr GUID kTimeDimension = {0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};

struct StreamRelease {
    void operator()(IStream* stream) const { stream->Release(); }
};
using StreamPtr = std::unique_ptr<IStream, StreamRelease>;

// The body of a 200 reply; "" for any failure.
std::string HttpGet(const std::string& host, uint16_t port, const std::string& path, const CStopRequest& stop) {
    try {
        CTCPHttp http(host, port);
        http.WatchStop(stop);
        // The banner asks the same gateway as the package query, over the
        // same link; a stop is watched while it waits.
        http.SetTimeouts(server::kGatewayTimeoutMs, server::kGatewayTimeoutMs);
        return http.Get(path, host);
    } catch (...) {
        return {};
    }
}

GdipImage DecodeImage(const std::string& body) {
    if (body.size() > UINT_MAX) return {};
    // The stream holds its own copy of the bytes, and the image its own
    // reference to the stream, which it reads frames from later.
    StreamPtr stream(::SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
    GdipImage image;
    if (!stream || GdipLoadImageFromStream(stream.get(), image.Receive()) != Ok) image.Reset();
    return image;
}

// One delay per frame. Frames the property says nothing about get the default
// delay rather than bytes from past its end.
bool ReadFrameDelays(GpImage* image, UINT frames, std::vector<uint32_t>& delays) {
    UINT size = 0;
    if (GdipGetPropertyItemSize(image, PropertyTagFrameDelay, &size) != Ok || size < sizeof(PropertyItem)) return false;
    std::vector<uint64_t> buffer((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
    if (GdipGetPropertyItem(image, PropertyTagFrameDelay, size, item) != Ok || item->value == nullptr) return false;
    const size_t available = std::min<size_t>(item->length, size - sizeof(PropertyItem)) / sizeof(uint32_t);
    delays.assign(frames, banner::kDefaultFrameDelay);
    const size_t given = std::min<size_t>(available, frames);
    std::memcpy(delays.data(), item->value, given * sizeof(uint32_t));
    return true;
}

}  // namespace

CMovieResource::CMovieResource(int32_t widgetId, const WidgetStyleSet* styleSet, HWND notifyWindow,
                               std::string configHost, uint16_t configPort, std::string configPath,
                               CSkinImage* placeholder)
    : CImageResource(widgetId, styleSet, kTypeMovie),
      stopEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      drawnEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      notifyWindow_(notifyWindow),
      configHost_(std::move(configHost)),
      configPort_(configPort),
      configPath_(std::move(configPath)),
      placeholder_(placeholder) {
    StartThread();
}

CMovieResource::~CMovieResource() {
    ::SetEvent(stopEvent_.Get());
    StopAndWait();
}

bool CMovieResource::Draw(HDC dc) {
    ::SetEvent(drawnEvent_.Get());
    CXMutexLock hold(frameLock_);
    return CImageResource::Draw(dc);
}

void CMovieResource::DrawContent(GpGraphics* graphics) {
    if (!movie_) {
        DrawPicture(graphics, placeholder_, movieRect_);
        return;
    }
    GdipImageSelectActiveFrame(movie_.Get(), &frameDimension_, static_cast<UINT>(currentFrame_));
    GdipDrawImageRectI(graphics, movie_.Get(), movieRect_.left, movieRect_.top, static_cast<INT>(movieRect_.Width()),
                       static_cast<INT>(movieRect_.Height()));
}

bool CMovieResource::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    CXMutexLock hold(frameLock_);
    CImageResource::SetRect(left, top, right, bottom);
    PlaceMovie();
    return true;
}

void CMovieResource::PlaceMovie() {
    if (movie_) {
        FitImage(rect, movieWidth_, movieHeight_, movieRect_);
    } else if (placeholder_ != nullptr) {
        FitImage(rect, placeholder_->Width(), placeholder_->Height(), movieRect_);
    }
}

bool CMovieResource::HasMovie() {
    CXMutexLock hold(frameLock_);
    return static_cast<bool>(movie_);
}

int32_t CMovieResource::CurrentFrame() {
    CXMutexLock hold(frameLock_);
    return currentFrame_;
}

int32_t CMovieResource::FrameCount() {
    CXMutexLock hold(frameLock_);
    return frameCount_;
}

IntRect CMovieResource::MovieRect() {
    CXMutexLock hold(frameLock_);
    return movieRect_;
}

uint32_t CMovieResource::Run() {
    if (!WaitForFirstDraw()) return 0;
    const std::string body = FetchAnimation();
    if (body.empty() || StopRequested() || !PrepareMovie(body)) return 0;
    Play();
    return 0;
}

// The network is not touched before the widget has been painted once.
bool CMovieResource::WaitForFirstDraw() {
    const HANDLE events[] = {stopEvent_.Get(), drawnEvent_.Get()};
    return ::WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

// A stop event that could not be created counts as a stop: nothing could end
// the worker otherwise.
bool CMovieResource::StopRequested() const { return WaitOrStop(0); }

bool CMovieResource::WaitOrStop(DWORD milliseconds) const {
    return ::WaitForSingleObject(stopEvent_.Get(), milliseconds) != WAIT_TIMEOUT;
}

std::string CMovieResource::FetchAnimation() const {
    if (configHost_.empty()) return {};
    const std::string address = ParseBannerReply(HttpGet(configHost_, configPort_, configPath_, StopRequest()));
    BannerAddress where;
    if (address.empty() || StopRequested() || !SplitBannerAddress(address, where)) return {};
    return HttpGet(where.host, where.port, where.path, StopRequest());
}

bool CMovieResource::PrepareMovie(const std::string& body) {
    GdipImage decoded = DecodeImage(body);
    if (!decoded) return false;
    UINT dimensions = 0;
    if (GdipImageGetFrameDimensionsCount(decoded.Get(), &dimensions) != Ok || dimensions == 0) return false;
    std::vector<GUID> ids(dimensions);
    if (GdipImageGetFrameDimensionsList(decoded.Get(), ids.data(), dimensions) != Ok) return false;
    UINT frames = 0;
    if (GdipImageGetFrameCount(decoded.Get(), &ids[0], &frames) != Ok || frames == 0 || frames > INT32_MAX)
        return false;
    std::vector<uint32_t> delays;
    if (!ReadFrameDelays(decoded.Get(), frames, delays)) {
        // Some decoders give a still GIF no delays; it needs none. Other
        // pictures without delays are no animation and leave the placeholder.
        if (frames != 1 || ids[0] != kTimeDimension) return false;
        delays.assign(1, banner::kDefaultFrameDelay);
    }
    UINT width = 0, height = 0;
    if (GdipGetImageWidth(decoded.Get(), &width) != Ok || GdipGetImageHeight(decoded.Get(), &height) != Ok)
        return false;

    CXMutexLock hold(frameLock_);
    movie_ = std::move(decoded);
    movieWidth_ = width;
    movieHeight_ = height;
    frameDimension_ = ids[0];
    frameDelays_ = std::move(delays);
    frameCount_ = static_cast<int32_t>(frames);
    currentFrame_ = 0;
    PlaceMovie();
    return true;
}

// The first frame is asked for at once; a one-frame picture never again.
void CMovieResource::Play() {
    RequestRepaint();
    if (frameCount_ == 1) return;
    while (!WaitOrStop(CurrentDelayMs())) {
        CXMutexLock hold(frameLock_);
        currentFrame_ = (currentFrame_ + 1) % frameCount_;
        RequestRepaint();
    }
}

DWORD CMovieResource::CurrentDelayMs() const {
    uint64_t delay = frameDelays_[static_cast<size_t>(currentFrame_)];
    if (delay < banner::kShortestFrameDelay) delay = banner::kDefaultFrameDelay;
    return static_cast<DWORD>(std::min<uint64_t>(delay * kMillisecondsPerDelayUnit, kLongestWaitMs));
}

void CMovieResource::RequestRepaint() const {
    if (!paused) ::PostMessageW(notifyWindow_, WM_PKG_REPAINT, 0, 0);
}
