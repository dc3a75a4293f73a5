// The progress page in a real window that stands in for the main window:
// percentages from a scripted downloader, hiding to the notification area
// and coming back, the finish page after a successful installation, the
// failure dialogs' flow, and a picture of the page with the banner from the
// local cloud.
#include "pages/ProgressView.h"

#include <winsock2.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "sys/FileUtil.h"
#include "sys/PackageFolder.h"
#include "sys/TextEncoding.h"
#include "tests/support/LocalCloud.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/Stopwatch.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/BaseWindow.h"
#include "ui/ButtonResource.h"
#include "ui/DibCanvas.h"
#include "ui/MovieResource.h"
#include "ui/PkgMessages.h"
#include "ui/ProgressResource.h"
#include "ui/ResourceManager.h"
#include "ui/TaskbarProgress.h"
#include "ui/TextResource.h"

namespace {

constexpr wchar_t kFolder[] = L"C:\\Apps\\Demo";

std::wstring StatusFor(int32_t percent) { return L"正在安装，请不要关闭：" + std::to_wstring(percent) + L"%"; }

class ScriptedDownloader : public IDownloader {
public:
    std::atomic<bool> startAnswer{true};
    std::atomic<int32_t> state{kRunning};
    std::atomic<int32_t> progress{0};
    std::atomic<int32_t> starts{0};
    std::wstring filePath;

    bool Start() override {
        ++starts;
        return startAnswer;
    }
    bool Reserved1() override { return false; }
    bool Reserved2() override { return false; }
    bool Reserved3() override { return false; }
    int32_t GetProgress() override { return progress; }
    int32_t Poll() override { return state; }
    void Release() override {}
    std::wstring GetFilePath() override { return filePath; }
    std::string GetDownloadUrl() override { return "http://127.0.0.3:18080/pkg/tarvel_setup.exe"; }
    // Held as the real downloader holds what it verified; null for a missing file.
    void* GetPackageHandle() override {
        if (!held) held.Reset(OpenHeldPackage(filePath));
        return held.Get();
    }
    FileHandle held;
};

class ClickLogger : public RecordingLogger {
public:
    std::vector<std::pair<std::string, std::string>> clicks;
    bool WriteClickRecord(const char* page, const char* action, const char* extra) override {
        EXPECT_STREQ(extra, "");
        clicks.emplace_back(page, action);
        return true;
    }
};

// The taskbar button's states as the page set them: "40" for a normal bar at
// 40 %, "error", "clear".
class RecordingTaskbar : public ITaskbarProgress {
public:
    void ShowPercent(int32_t percent) override { calls.push_back(std::to_string(percent)); }
    void ShowError() override { calls.push_back("error"); }
    void Clear() override { calls.push_back("clear"); }
    std::string Last() const { return calls.empty() ? std::string() : calls.back(); }
    std::vector<std::string> calls;
};

// The page with window moves counted instead of made: a real move would
// start the system's modal move loop.
class CProbedProgressView : public CProgressView {
public:
    using CProgressView::CProgressView;
    int moves = 0;

protected:
    void StartWindowMove() override { ++moves; }
};

class CMainWindowStandIn : public IBaseWindow {
public:
    CMainWindowStandIn() : IBaseWindow(L"TarvelProgressTestWindow", 600, 400, nullptr) {}
    ~CMainWindowStandIn() override {
        view.reset();
        ::DestroyWindow(Hwnd());
    }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PKG_GOTO_PAGE) {
            pages.push_back(static_cast<int>(wParam));
            return 0;
        }
        if (message == WM_ERASEBKGND) return 1;
        if (view) return view->HandleMessage(message, wParam, lParam);
        return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
    }
    std::unique_ptr<CProbedProgressView> view;
    std::vector<int> pages;
};

class ProgressViewTest : public cloud::CloudTest {
protected:
    ProgressViewTest() : skin_(new CResourceManager(&logger_, cache_.Folder())) { GetInstallFailureCounts() = {}; }
    ~ProgressViewTest() override {
        window_.reset();
        skin_->Release();
        GetInstallFailureCounts() = {};
    }

    CProbedProgressView& Open(FailureDialog dialog = {}) {
        InstallDriverEnvironment env;
        env.logger = &logger_;
        env.createDownloader = [this] { return &downloader_; };
        window_->view = std::make_unique<CProbedProgressView>(window_->Hwnd(), skin_, env, std::move(dialog));
        return *window_->view;
    }
    CProbedProgressView& view() { return *window_->view; }
    HWND Hwnd() const { return window_->Hwnd(); }
    template <typename Widget>
    Widget& Find(int32_t id) {
        return *static_cast<Widget*>(view().FindById(id));
    }
    std::wstring Status() { return Find<CTextResource>(CProgressView::kStatusTextId).text; }
    CMovieResource& Banner() { return Find<CMovieResource>(CProgressView::kBannerId); }

    // Runs the thread's queue until condition holds. A quit message is
    // counted, not obeyed.
    template <typename Condition>
    bool PumpUntil(Condition condition, long long timeoutMs = 10000) {
        Stopwatch clock;
        for (;;) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    ++quits_;
                    continue;
                }
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            if (condition()) return true;
            if (clock.Milliseconds() > timeoutMs) return false;
            ::Sleep(5);
        }
    }
    void Pump(long long milliseconds) {
        PumpUntil([] { return false; }, milliseconds);
    }
    // Whether the shell holds the page's notification icon.
    bool TrayIconShown() const {
        NOTIFYICONDATAW icon{};
        icon.cbSize = sizeof icon;
        icon.hWnd = Hwnd();
        return ::Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE;
    }
    void ClickHideButton() {
        const IntRect r = Find<CButtonResource>(CProgressView::kHideButtonId).rect;
        const LPARAM centre = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ::SendMessageW(Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, centre);
        ::SendMessageW(Hwnd(), WM_LBUTTONUP, 0, centre);
        Pump(50);
    }
    // The package the driver runs: a program that exits with code.
    void PackageExitingWith(uint32_t code) {
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        const std::wstring fixture = GetDirectoryPart(self) + L"..\\download\\exit_fixture.exe";
        downloader_.filePath = scratch_.Path(L"exit_" + std::to_wstring(code) + L".exe");
        ASSERT_TRUE(::CopyFileW(fixture.c_str(), downloader_.filePath.c_str(), FALSE));
        downloader_.state = IDownloader::kReady;
    }

    ScratchFolder cache_;
    ScratchFolder scratch_;
    ClickLogger logger_;
    ScriptedDownloader downloader_;
    CResourceManager* skin_;
    std::unique_ptr<CMainWindowStandIn> window_ = std::make_unique<CMainWindowStandIn>();
    int quits_ = 0;
};

TEST_F(ProgressViewTest, ShowsTheDownloadAsTheFirstEightyPercent) {
    Open();
    EXPECT_EQ(Status(), StatusFor(0));
    EXPECT_EQ(Find<CProgressResource>(CProgressResource::kId).percent, 0u);
    view().StartDownload(kFolder);
    for (const auto& [downloaded, shown] : {std::pair{0, 0}, std::pair{50, 40}, std::pair{100, 80}}) {
        downloader_.progress = downloaded;
        EXPECT_TRUE(PumpUntil([&] { return Status() == StatusFor(shown); })) << downloaded;
        EXPECT_EQ(Find<CProgressResource>(CProgressResource::kId).percent, static_cast<uint32_t>(shown));
    }
}

TEST_F(ProgressViewTest, HidesToTheNotificationAreaAndComesBack) {
    Open();
    view().StartDownload(kFolder);
    ::ShowWindow(Hwnd(), SW_SHOW);
    Pump(50);

    // Anywhere but the hide button moves the window.
    const IntRect status = Find<CTextResource>(CProgressView::kStatusTextId).rect;
    ::SendMessageW(Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(status.left + 5, status.top + 5));
    ::SendMessageW(Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 150));
    EXPECT_EQ(view().moves, 2);

    for (const UINT release : {WM_LBUTTONUP, WM_RBUTTONUP}) {
        ClickHideButton();
        EXPECT_EQ(view().moves, 2);
        EXPECT_FALSE(::IsWindowVisible(Hwnd()));
        EXPECT_TRUE(TrayIconShown());
        EXPECT_TRUE(Banner().paused);
        // Hovering over the icon, or another icon's message, does nothing.
        for (const auto& [wParam, lParam] : {std::pair<WPARAM, LPARAM>{0, WM_MOUSEMOVE}, {1, WM_LBUTTONUP}})
            EXPECT_EQ(::SendMessageW(Hwnd(), WM_PKG_TRAY, wParam, lParam), 0);
        EXPECT_FALSE(::IsWindowVisible(Hwnd()));

        EXPECT_EQ(::SendMessageW(Hwnd(), WM_PKG_TRAY, 0, release), 0);
        EXPECT_TRUE(::IsWindowVisible(Hwnd()));
        EXPECT_FALSE(TrayIconShown());
        EXPECT_FALSE(Banner().paused);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"0003", "0001"}, {"0003", "0002"}, {"0003", "0001"}, {"0003", "0002"}};
    EXPECT_EQ(logger_.clicks, expected);

    // A second start of the installer brings the hidden window back on top.
    ClickHideButton();
    EXPECT_EQ(::SendMessageW(Hwnd(), WM_PKG_ACTIVATE, 0, 0), 0);
    EXPECT_TRUE(::IsWindowVisible(Hwnd()));
    EXPECT_NE(::GetWindowLongW(Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_FALSE(TrayIconShown());
    EXPECT_FALSE(Banner().paused);
}

// A notification area that holds at most the page's one icon, takes it only
// while accepting, and loses it when the shell restarts.
struct FakeNotificationArea {
    bool accepting = true;
    bool holdsIcon = false;
    int adds = 0;
    std::vector<std::wstring> modifiedTips;  // the tip of each NIM_MODIFY
    NotificationArea Area() {
        return [this](DWORD message, NOTIFYICONDATAW& icon) {
            switch (message) {
                case NIM_ADD:
                    ++adds;
                    if (!accepting || holdsIcon) return false;
                    holdsIcon = true;
                    return true;
                case NIM_DELETE: {
                    const bool held = holdsIcon;
                    holdsIcon = false;
                    return held;
                }
                default:
                    modifiedTips.push_back(icon.szTip);
                    return holdsIcon;
            }
        };
    }
};

// Every tick sets the status line; the shell hears of the tip only when its
// text has changed.
TEST_F(ProgressViewTest, TheTrayTipReachesTheShellOnlyWhenItChanges) {
    FakeNotificationArea area;
    Open().SetNotificationArea(area.Area());
    downloader_.progress = 50;
    view().StartDownload(kFolder);
    ASSERT_TRUE(PumpUntil([&] { return Status() == StatusFor(40); }));
    ClickHideButton();
    Pump(500);  // about ten ticks at the same percentage
    downloader_.progress = 75;
    ASSERT_TRUE(PumpUntil([&] { return Status() == StatusFor(60); }));
    Pump(500);
    const std::wstring tip = L"Tarvel已最小化，点击弹出\n";
    EXPECT_EQ(area.modifiedTips, (std::vector<std::wstring>{tip + StatusFor(40), tip + StatusFor(60)}));
}

TEST_F(ProgressViewTest, AWindowWhoseIconIsRefusedStaysVisible) {
    FakeNotificationArea area;
    area.accepting = false;
    Open().SetNotificationArea(area.Area());
    view().StartDownload(kFolder);
    ::ShowWindow(Hwnd(), SW_SHOW);
    Pump(50);

    ClickHideButton();
    EXPECT_EQ(area.adds, 1);
    EXPECT_TRUE(::IsWindowVisible(Hwnd()));
    EXPECT_FALSE(Banner().paused);
    // Nothing to bring back after a shell restart either.
    ::PostMessageW(Hwnd(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    Pump(50);
    EXPECT_EQ(area.adds, 1);
    window_.reset();
}

TEST_F(ProgressViewTest, ARestartedShellGetsTheIconAgain) {
    FakeNotificationArea area;
    Open().SetNotificationArea(area.Area());
    view().StartDownload(kFolder);
    ::ShowWindow(Hwnd(), SW_SHOW);
    Pump(50);
    ClickHideButton();
    ASSERT_TRUE(area.holdsIcon);
    ASSERT_FALSE(::IsWindowVisible(Hwnd()));
    const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");

    // The broadcast while the shell still holds the icon changes nothing.
    ::PostMessageW(Hwnd(), taskbarCreated, 0, 0);
    Pump(50);
    EXPECT_EQ(area.adds, 1);

    area.holdsIcon = false;
    ::PostMessageW(Hwnd(), taskbarCreated, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return area.holdsIcon; }));
    EXPECT_FALSE(::IsWindowVisible(Hwnd()));

    // A shell that comes back without room for it: the window shows instead.
    area.holdsIcon = false;
    area.accepting = false;
    ::PostMessageW(Hwnd(), taskbarCreated, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return area.adds == 3; }));
    EXPECT_TRUE(::IsWindowVisible(Hwnd()));
    EXPECT_FALSE(Banner().paused);
    window_.reset();
}

TEST_F(ProgressViewTest, ASuccessfulInstallationShowsTheWindowAndAsksForTheFinishPage) {
    PackageExitingWith(0);
    Open();
    view().StartDownload(kFolder);
    ClickHideButton();
    ASSERT_TRUE(PumpUntil([&] { return !window_->pages.empty(); }));
    EXPECT_EQ(window_->pages, std::vector<int>{kPageFinished});
    EXPECT_TRUE(::IsWindowVisible(Hwnd()));
    EXPECT_TRUE(Banner().paused);
    EXPECT_EQ(Status(), StatusFor(100));

    // Progress that was still queued does not turn the display back.
    ::PostMessageW(Hwnd(), WM_PKG_PROGRESS, 0, 0);
    Pump(200);
    EXPECT_EQ(Status(), StatusFor(100));
    EXPECT_EQ(window_->pages, std::vector<int>{kPageFinished});
}

// The setup program runs until the test lets it end: meanwhile the page
// shows the installing phase, above the download's 80 % and below 100 %.
TEST_F(ProgressViewTest, ARunningSetupProgramShowsTheInstallingPhaseUntilItEnds) {
    PackageExitingWith(0);
    const std::wstring hold = scratch_.Path(L"exit_0.hold");
    ASSERT_TRUE(::CloseHandle(
        ::CreateFileW(hold.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)));
    Open();
    view().StartDownload(kFolder);
    const auto installing = [&] {
        const uint32_t percent = Find<CProgressResource>(CProgressResource::kId).percent;
        return percent > 80 && percent < 100 && Status() == StatusFor(static_cast<int32_t>(percent));
    };
    ASSERT_TRUE(PumpUntil(installing, 20000)) << WideToUtf8(Status());
    EXPECT_TRUE(window_->pages.empty());

    ASSERT_TRUE(RemoveFile(hold));
    ASSERT_TRUE(PumpUntil([&] { return !window_->pages.empty(); }, 20000));
    EXPECT_EQ(window_->pages, std::vector<int>{kPageFinished});
    EXPECT_EQ(Status(), StatusFor(100));
}

// Two failures of a kind offer a retry, the third the manual dialog and the
// end of the installer.
TEST_F(ProgressViewTest, FailuresOfferARetryTwiceAndThenEndTheInstaller) {
    struct Call {
        FailureKind kind;
        int32_t count;
        bool windowShown;
        bool bannerPaused;
    };
    for (const FailureKind kind : {FailureKind::kDownload, FailureKind::kInstall}) {
        const bool download = kind == FailureKind::kDownload;
        if (download) {
            downloader_.state = IDownloader::kFailed;
        } else {
            PackageExitingWith(5);
        }
        std::vector<Call> calls;
        // Retry after the first failure, back to the first page after the second.
        Open([&](FailureKind shown, int32_t count) {
            calls.push_back({shown, count, ::IsWindowVisible(Hwnd()) != FALSE, Banner().paused});
            return count == 1;
        });
        ::ShowWindow(Hwnd(), SW_HIDE);
        downloader_.starts = 0;
        window_->pages.clear();
        quits_ = 0;

        view().StartDownload(kFolder);
        ASSERT_TRUE(PumpUntil([&] { return calls.size() == 2; }));
        EXPECT_EQ(downloader_.starts, 2);
        ASSERT_TRUE(PumpUntil([&] { return window_->pages.size() == 1; }));
        EXPECT_EQ(window_->pages, std::vector<int>{kPageFirst});
        EXPECT_EQ(quits_, 0);

        // The flow enters the page again.
        view().StartDownload(kFolder);
        ASSERT_TRUE(PumpUntil([&] { return quits_ == 1; }));
        ASSERT_EQ(calls.size(), 3u);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(calls[i].kind, kind);
            EXPECT_EQ(calls[i].count, i + 1);
            EXPECT_TRUE(calls[i].windowShown);
            EXPECT_TRUE(calls[i].bannerPaused);
        }
        const InstallFailureCounts counts = GetInstallFailureCounts();
        EXPECT_EQ(download ? counts.download : counts.install, 3);
        EXPECT_EQ(download ? counts.install : counts.download, 0);
        Pump(200);
        EXPECT_EQ(downloader_.starts, 3);
        GetInstallFailureCounts() = {};
    }
}

// The taskbar mirrors the page; the page's flow is the one the tests above
// see without a taskbar.
TEST_F(ProgressViewTest, TheTaskbarFollowsThePercentTheFailureDialogAndTheFinish) {
    RecordingTaskbar taskbar;
    std::vector<std::string> duringDialog;
    Open([&](FailureKind, int32_t) {
        duringDialog.push_back(taskbar.Last());
        return false;
    });
    view().SetTaskbar(&taskbar);
    downloader_.progress = 50;
    view().StartDownload(kFolder);
    ASSERT_TRUE(PumpUntil([&] { return taskbar.Last() == "40"; }));

    // While hidden, the icon's tip carries the percentage under its own text.
    ClickHideButton();
    downloader_.progress = 75;
    ASSERT_TRUE(PumpUntil([&] { return Status() == StatusFor(60); }));
    EXPECT_EQ(view().TrayTip(), L"Tarvel已最小化，点击弹出\n" + StatusFor(60));

    downloader_.state = IDownloader::kFailed;
    ASSERT_TRUE(PumpUntil([&] { return !window_->pages.empty(); }));
    EXPECT_EQ(duringDialog, std::vector<std::string>{"error"});
    EXPECT_EQ(taskbar.Last(), "clear");

    taskbar.calls.clear();
    window_->pages.clear();
    PackageExitingWith(0);
    view().StartDownload(kFolder);
    ASSERT_TRUE(PumpUntil([&] { return !window_->pages.empty(); }));
    EXPECT_EQ(window_->pages, std::vector<int>{kPageFinished});
    ASSERT_GE(taskbar.calls.size(), 2u);
    EXPECT_EQ(taskbar.calls[taskbar.calls.size() - 2], "100");
    EXPECT_EQ(taskbar.Last(), "clear");
}

// Escape never ends the download; the hide button is reached by Tab.
TEST_F(ProgressViewTest, KeysCannotCloseThePageButReachTheHideButton) {
    Open();
    view().StartDownload(kFolder);
    ::ShowWindow(Hwnd(), SW_SHOW);
    for (const WPARAM key : {VK_ESCAPE, VK_RETURN, VK_SPACE})
        ::SendMessageW(Hwnd(), WM_KEYDOWN, key, 1);
    Pump(50);
    EXPECT_TRUE(::IsWindowVisible(Hwnd()));
    EXPECT_TRUE(logger_.clicks.empty());
    ::SendMessageW(Hwnd(), WM_KEYDOWN, VK_TAB, 1);
    ::SendMessageW(Hwnd(), WM_KEYDOWN, VK_SPACE, 1);
    Pump(50);
    EXPECT_FALSE(::IsWindowVisible(Hwnd()));
    EXPECT_EQ(logger_.clicks, (std::vector<std::pair<std::string, std::string>>{{"0003", "0001"}}));
}

TEST_F(ProgressViewTest, ADownloaderThatRefusesToStartIsAFailedDownload) {
    downloader_.startAnswer = false;
    std::vector<int32_t> counts;
    Open([&](FailureKind kind, int32_t count) {
        EXPECT_EQ(kind, FailureKind::kDownload);
        counts.push_back(count);
        return false;
    });
    view().StartDownload(kFolder);
    ASSERT_TRUE(PumpUntil([&] { return !window_->pages.empty(); }));
    EXPECT_EQ(counts, std::vector<int32_t>{1});
    EXPECT_EQ(window_->pages, std::vector<int>{kPageFirst});
}

// The acceptance picture: the page at 40 % with the banner the local cloud
// serves, saved as <build>/artifacts/progress-page.png.
TEST_F(ProgressViewTest, RendersWithTheAnimatedBanner) {
    Open();
    downloader_.progress = 50;
    view().StartDownload(kFolder);
    ::ShowWindow(Hwnd(), SW_SHOW);
    ::UpdateWindow(Hwnd());
    ASSERT_TRUE(PumpUntil([&] { return Banner().HasMovie() && Status() == StatusFor(40); }));
    EXPECT_GT(Banner().FrameCount(), 1);
    // A few frames further.
    const int32_t first = Banner().CurrentFrame();
    EXPECT_TRUE(PumpUntil([&] { return Banner().CurrentFrame() != first; }));
    Pump(300);
    ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);

    CDibCanvas shot(nullptr, 600, 400);
    ASSERT_TRUE(shot.CopyFromWindow(Hwnd()));
    EXPECT_TRUE(shot.SavePng(uitest::ArtifactPng("progress-page")));

    const IntRect bar = Find<CProgressResource>(CProgressResource::kId).barRect;
    const int32_t barMiddle = (bar.top + bar.bottom) / 2;
    EXPECT_TRUE(uitest::Near(shot.Pixel(bar.left + 10, barMiddle), 0xFF00CB87, 16))
        << uitest::Hex(shot.Pixel(bar.left + 10, barMiddle));
    EXPECT_TRUE(uitest::Near(shot.Pixel(bar.right + 10, barMiddle), 0xFFF8F9F9, 16))
        << uitest::Hex(shot.Pixel(bar.right + 10, barMiddle));
    const IntRect text = Find<CTextResource>(CProgressView::kStatusTextId).rect;
    int inked = 0;
    for (int32_t x = text.left; x < text.right; ++x) {
        for (int32_t y = text.top; y < text.bottom; ++y)
            inked += uitest::Channel(shot.Pixel(x, y), 8) < 200;
    }
    EXPECT_GT(inked, 50);

    const auto banners = cloud::Requests("gateway_name", "GET");
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].path, "/applicationService/app/installerConfig");
    EXPECT_EQ(banners[0].query, "appId=81974195");
    EXPECT_EQ(cloud::Requests("cdn", "GET").size(), 1u);
}

}  // namespace
