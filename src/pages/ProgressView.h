// Page 3 of the main window: the animated product banner, one status line
// with the combined download-and-install percentage, the progress bar and
// the button that hides the installer to the notification area. The page
// owns the download-and-install driver and turns its outcomes into the
// finish page, a retry, the first page or the end of the installer.
//
// Threads: the user-interface thread only, except the driver's sink, which
// the driver calls from its timer thread and which only posts to the main
// window. Destruction stops the driver (waiting for a running product
// installer) and removes the notification icon before the widgets, and with
// them the banner's worker, go.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <string>

#include "download/InstallDriver.h"
#include "ui/BaseView.h"

class CLayoutResource;
class CMovieResource;
class CProgressResource;
class CTextResource;
class ILoggerServer;
class ITaskbarProgress;

enum class FailureKind { kDownload, kInstall };

// Shows, modally over the main window, the dialog for failure number count
// of kind: the network error dialog below the third failure, the manual
// download or installation dialog from then on. Answers whether the user
// chose to retry (only the network error dialog offers it).
using FailureDialog = std::function<bool(FailureKind kind, int32_t count)>;

// Shell_NotifyIconW: the message (NIM_ADD, ...) for the icon; true when the
// shell took it.
using NotificationArea = std::function<bool(DWORD message, NOTIFYICONDATAW& icon)>;

class CProgressView : public IBaseView, private IInstallDriverSink {
public:
    // Widget ids the page's surface uses.
    static constexpr int32_t kLayoutId = 6;
    static constexpr int32_t kBackgroundId = 0;
    static constexpr int32_t kHideButtonId = 1;
    static constexpr int32_t kBannerId = 3;
    static constexpr int32_t kStatusTextId = 5;

    // Without failureDialog the page's own dialogs are shown.
    CProgressView(HWND mainWindow, IResourceMgr* skin, InstallDriverEnvironment env = {},
                  FailureDialog failureDialog = {});
    ~CProgressView() override;

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Every time the flow enters the page, and on a retry.
    void StartDownload(const std::wstring& installFolder);
    void SetJoinPlan(bool joinPlan);
    // Where the percentage is mirrored on the taskbar; null (the default)
    // shows it nowhere else. taskbar outlives the page.
    void SetTaskbar(ITaskbarProgress* taskbar) { taskbar_ = taskbar; }
    // Where the icon goes; the shell's own notification area unless a test
    // hands in another.
    void SetNotificationArea(NotificationArea area) { notificationArea_ = std::move(area); }
    // The tip the notification icon shows, or had when it was last shown.
    std::wstring TrayTip() const { return trayIcon_.szTip; }

protected:
    void OnClick(int32_t index, LPARAM lParam) override;

private:
    void BuildSurface();
    void BuildBanner(CLayoutResource& bannerArea);
    void BuildStatus(CLayoutResource& statusArea);

    void OnProgress() override;
    void OnDownloadFailed() override;
    void OnInstallFailed() override;

    void ShowProgress();
    void FinishInstallation();
    void ShowPercent(int32_t percent);
    void HandleFailure(FailureKind kind);
    bool ShowNetworkErrorDialog(FailureKind kind, int32_t count);
    void ShowManualDownloadDialog(int32_t count);
    void ShowManualInstallDialog(int32_t count);

    void HideToTray();
    void AddTrayIcon();
    void OnTaskbarCreated();
    LRESULT OnTray(LPARAM mouseMessage);
    LRESULT BringToFront();
    void RemoveTrayIcon();
    void UpdateTrayTip();
    void Stop();
    void WriteClick(const char* action);

    ILoggerServer* logger_;
    FailureDialog failureDialog_;
    CInstallDriver driver_;
    std::wstring installFolder_;
    NOTIFYICONDATAW trayIcon_{};
    bool inTray_ = false;
    NotificationArea notificationArea_;
    // Broadcast by a shell that has started (again) with an empty notification area.
    UINT taskbarCreatedMessage_ = 0;
    ITaskbarProgress* taskbar_ = nullptr;
    CMovieResource* banner_ = nullptr;
    CTextResource* status_ = nullptr;
    CProgressResource* bar_ = nullptr;
    // Set once the installation has succeeded: progress messages still
    // queued from the last ticks must not turn the display back.
    bool finished_ = false;
};
