// The installer's one top-level window and its page controller: it decides
// where the product goes and whether to offer a reinstall, switches between
// the five pages on request, checks the disk before the download starts, and
// runs the finish step once the product is installed.
//
// Threads: user-interface thread only; other threads post messages to it.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/FinishStep.h"
#include "sys/StartupTimes.h"
#include "ui/BaseView.h"
#include "ui/BaseWindow.h"
#include "ui/TaskbarProgress.h"

class CSkinPreloadThread;
class IAppInfo;
class ILoggerServer;
class IPkgInfo;
class IResourceMgr;
class IServerInfo;

inline constexpr wchar_t kMainWindowClass[] = L"CorvanPkg-Window-81C048DD-73B6-41CB-82F0-88297C1E09B8";

// The services the window reaches; the installer takes the process-wide ones.
struct MainWindowServices {
    IPkgInfo* pkgInfo = nullptr;
    IServerInfo* serverInfo = nullptr;
    IAppInfo* appInfo = nullptr;
    ILoggerServer* logger = nullptr;
    // The skin being unpacked beside the window's creation; without it the
    // window unpacks the skin itself.
    CSkinPreloadThread* skin = nullptr;
};

class MainWindow final : public IBaseWindow {
public:
    // Throws "Create ResMgr error" or "Get DefaultPath error" after telling
    // the user; the window is created hidden with its first page chosen.
    explicit MainWindow(MainWindowServices services = {});
    ~MainWindow() override;

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool ShowPage(int32_t page);

    // The parent folder for a new installation, or empty when no volume has
    // room for it.
    std::wstring GetDefaultInstallParent();

    int32_t CurrentPage() const { return currentPageNumber_; }
    const std::wstring& InstallFolder() const { return installFolder_; }

private:
    static constexpr int32_t kPageCount = 5;

    void ChooseInstallFolder();
    bool OfferReinstall();
    void WaitForPackageInformation();
    uint64_t RequiredSpace();
    bool EnterPage(int32_t page);
    bool StartInstallation();
    void TakeCustomFolder();
    template <typename View>
    View& PageAs(int32_t page);
    void ReportPathError(const char* status);
    void ReportJoinPlan(bool joinPlan);

    MainWindowServices services_;
    std::wstring installFolder_;
    std::wstring installedPath_;
    int32_t currentPageNumber_ = -1;
    IBaseView* currentPage_ = nullptr;
    std::array<std::unique_ptr<IBaseView>, kPageCount> pages_;
    IResourceMgr* resources_ = nullptr;
    std::unique_ptr<CFinishStep> finish_;
    CTaskbarButton taskbar_{Hwnd()};
    CFirstPaintMark firstPaint_;
};
