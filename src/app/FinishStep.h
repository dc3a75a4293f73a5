// The finish step of the main window, run once the product installer ended
// successfully: it records the installation's facts in the configuration
// file, builds the welcome address with the installation's tracking values,
// reports the result, starts the attribution report when the channel asks
// for it, and has the welcome address opened once the finished page shows.
//
// Threads: user-interface thread; the attribution report runs beside it and
// is stopped (and waited for) when the step is destroyed.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

class CFinishedView;
class CTolmarReportThread;
class IAppInfo;
class ILoggerServer;
class IPkgInfo;
class IServerInfo;

struct FinishServices {
    IPkgInfo* pkgInfo = nullptr;
    IServerInfo* serverInfo = nullptr;
    IAppInfo* appInfo = nullptr;
    ILoggerServer* logger = nullptr;
};

// What the step asks of the machine and starts beside itself; tests hand in
// their own.
struct FinishHooks {
    // Empty: the machine's own (GetDeviceIdentity).
    std::function<std::string()> deviceIdentity;
    // Empty: the attribution report to the vendor's host. May throw
    // CorvanError when the thread cannot be started.
    std::function<std::unique_ptr<CTolmarReportThread>()> startAttribution;
};

class CFinishStep {
public:
    CFinishStep(HWND window, FinishServices services, FinishHooks hooks = {});
    ~CFinishStep();
    CFinishStep(const CFinishStep&) = delete;
    CFinishStep& operator=(const CFinishStep&) = delete;

    // Runs the step for the finished page; ends by posting WM_PKG_OPEN_WELCOME.
    void Run(CFinishedView& page);
    // For WM_PKG_OPEN_WELCOME: stores the address and opens it in a browser.
    void OpenWelcome();

    const std::wstring& WelcomeUrl() const { return welcomeAddress_; }

private:
    void ReportInstallResult();
    void StartAttribution();

    HWND window_;
    FinishServices services_;
    FinishHooks hooks_;
    std::wstring welcomeAddress_;
    std::unique_ptr<CTolmarReportThread> attribution_;
};
