// An image widget that shows a placeholder picture while its own worker asks
// the gateway which animation to show, downloads that GIF and then plays it
// frame by frame. The worker does all network work and frame timing; the
// user-interface thread only draws. Hit testing sees through it.
//
// Threads: construction, Draw, SetRect, paused and destruction belong to the
// user-interface thread; Run is the worker. frameLock_ guards the animation
// (image, frame, rectangles) between the two. The worker never draws and
// never touches another widget: it only posts WM_PKG_REPAINT to the notify
// window.
//
// Stop: the destructor signals stopEvent_, which the worker waits on before
// the first paint and between frames, and checks between its two requests,
// and raises the thread's stop request, which the requests' connects and
// reads watch; then it waits for the worker. Only a name lookup of the system
// resolver cannot be cut short.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "sys/CorvanBasedThread.h"
#include "sys/Win32Handle.h"
#include "sys/XMutex.h"
#include "ui/ImageResource.h"

namespace banner {

// Delays of 0 and 1 hundredths are played as 10, as browsers do: a GIF that
// asks for no delay would otherwise flood the window with repaint requests.
inline constexpr uint32_t kShortestFrameDelay = 2;
inline constexpr uint32_t kDefaultFrameDelay = 10;

}  // namespace banner

class CMovieResource : public CImageResource, public CCorvanBasedThread {
public:
    // The animation information comes from GET configPath at configHost:configPort;
    // an empty host skips the network and keeps the placeholder.
    CMovieResource(int32_t id, const WidgetStyleSet* styles, HWND notifyWindow, std::string configHost,
                   uint16_t configPort, std::string configPath, CSkinImage* placeholder);
    ~CMovieResource() override;

    bool Draw(HDC dc) override;
    bool SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;

    uint32_t Run() override;

    bool HasMovie();
    int32_t CurrentFrame();
    int32_t FrameCount();
    IntRect MovieRect();

    // While set, frames advance without repaint requests.
    std::atomic<bool> paused{false};

protected:
    void DrawContent(Gdiplus::GpGraphics* graphics) override;

private:
    bool WaitForFirstDraw();
    bool StopRequested() const;
    // True when a stop came during the wait.
    bool WaitOrStop(DWORD milliseconds) const;
    std::string FetchAnimation() const;
    bool PrepareMovie(const std::string& body);
    void Play();
    DWORD CurrentDelayMs() const;
    void RequestRepaint() const;
    void PlaceMovie();

    KernelHandle stopEvent_;
    KernelHandle drawnEvent_;
    CXMutex frameLock_;
    HWND notifyWindow_;
    std::string configHost_;
    uint16_t configPort_;
    std::string configPath_;
    GUID frameDimension_{};
    std::vector<uint32_t> frameDelays_;  // hundredths of a second, one per frame
    int32_t frameCount_ = 0;
    int32_t currentFrame_ = 0;
    IntRect movieRect_;
    CSkinImage* placeholder_;
    GdipImage movie_;
    uint32_t movieWidth_ = 0;
    uint32_t movieHeight_ = 0;
};
