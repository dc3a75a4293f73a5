/*
 * Picks where the product goes, decides whether the first page or the reinstall reminder opens,
 * and switches between the five pages on WM_PKG_GOTO_PAGE. Pages are built on first use by PageAs
 * and kept in pages_ until the window is destroyed, so a page that is shown again keeps its state.
 * Messages the window does not handle itself go to the current page. Free space is checked against
 * the package's installation size on entering the first page and again before the download starts.
 * Entering the finished page runs the finish step, and WM_PKG_OPEN_WELCOME then opens its welcome
 * address.
 */
#include "app/MainWindow.h"

#include <shlobj.h>

#include "app/VersionOrder.h"
#include "core/AppInfo.h"
#include "core/ProcessFlags.h"
#include "pages/BeginView.h"
#include "pages/CustomeView.h"
#include "pages/FinishedView.h"
#include "pages/ProgressView.h"
#include "pages/ReminderView.h"
#include "report/EventCatalogue.h"
#include "report/LoggerServer.h"
#include "server/PkgInfo.h"
#include "server/ServerInfo.h"
#include "sys/CorvanError.h"
#include "sys/FileUtil.h"
#include "sys/Folders.h"
#include "sys/TextEncoding.h"
#include "ui/PkgMessages.h"
#include "ui/ResourceManager.h"
#include "ui/SkinPreload.h"

namespace {

// The reminder page uses the smaller size; ShowPage resizes only when entering or leaving it.
constexpr uint32_t kPageWidth = 600;
constexpr uint32_t kPageHeight = 400;
constexpr uint32_t kReminderWidth = 400;
constexpr uint32_t kReminderHeight = 200;
// The package information gets about two seconds to arrive before the
// version comparison goes on without it.
constexpr int kPackageWaitSlices = 40;
// 40 slices of 50 ms give 2000 ms at most.
constexpr DWORD kPackageWaitSliceMs = 50;
constexpr wchar_t kProductFolderTail[] = L"Draymont\\Tarvel";

// Only the null services are replaced by the process-wide ones; any the caller passed in are kept.
MainWindowServices WithProcessServices(MainWindowServices services) {
    if (services.pkgInfo == nullptr) services.pkgInfo = GetPkgInfo();
    if (services.serverInfo == nullptr) services.serverInfo = GetServerInfo();
    if (services.appInfo == nullptr) services.appInfo = GetAppInfo();
    if (services.logger == nullptr) services.logger = GetLoggerServer();
    return services;
}

void ShowError(HWND window, const wchar_t* text, const wchar_t* caption) {
    ::MessageBoxW(window, text, caption, MB_OK);
}

// The programs folder a 32-bit installer is given, which is where the
// product's 32-bit setup puts it too.
std::wstring ProgramFilesFolder() {
    wchar_t folder[MAX_PATH] = {};
    // On failure the result is empty, and GetDefaultInstallParent then tries the best volume
    // instead.
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILESX86, nullptr, SHGFP_TYPE_CURRENT, folder))) return {};
    return folder;
}

}  // namespace

MainWindow::MainWindow(MainWindowServices services)
    : IBaseWindow(kMainWindowClass, kPageWidth, kPageHeight, nullptr), services_(WithProcessServices(services)) {
    // The skin thread's resource manager is taken when one was handed in; otherwise it is created
    // here on this thread.
    resources_ = services_.skin != nullptr ? services_.skin->Take() : CreateResourceManager();
    if (resources_ == nullptr) {
        // The user is told before the throw, which ends the construction.
        ShowError(Hwnd(), L"软件加载必要运行组建失败", L"错误");
        throw CorvanError("Create ResMgr error");
    }
    // installedPath_ is set only when appInfo exists, so a non-empty installedPath_ means appInfo
    // is non-null, which OfferReinstall relies on.
    if (services_.appInfo != nullptr) installedPath_ = services_.appInfo->GetInstalledPath();
    ChooseInstallFolder();
    // When the reminder is shown, the first page is not.
    if (!installedPath_.empty() && OfferReinstall()) return;
    ShowPage(kPageFirst);
}

MainWindow::~MainWindow() {
    // The finish step goes first, then the pages, which were built with resources_, and only then
    // is the resource manager released; the window is destroyed last.
    finish_.reset();
    currentPage_ = nullptr;
    for (auto& page : pages_)
        page.reset();
    if (resources_ != nullptr) resources_->Release();
    ::DestroyWindow(Hwnd());
}

void MainWindow::ChooseInstallFolder() {
    if (!installedPath_.empty()) {
        // The installed executable's folder becomes the install folder, e.g. "C:\Apps\P\p.exe"
        // gives "C:\Apps\P".
        installFolder_ = installedPath_.substr(0, installedPath_.rfind(L'\\'));
        return;
    }
    const std::wstring parent = GetDefaultInstallParent();
    if (parent.empty()) {
        ShowError(Hwnd(), L"磁盘空间不足，无法创建软件缓存", L"错误");
        throw CorvanError("Get DefaultPath error");
    }
    // A separator is added only when missing: "D:\" gives "D:\" plus the tail, while a parent
    // without a trailing backslash gets one first.
    const wchar_t last = parent.back();
    installFolder_ = parent + (last == L'\\' || last == L'/' ? L"" : L"\\") + kProductFolderTail;
}

bool MainWindow::OfferReinstall() {
    WaitForPackageInformation();
    const char* offered = services_.pkgInfo != nullptr ? services_.pkgInfo->GetVersionCode() : nullptr;
    // With no version offered, there is nothing to compare and the first page opens.
    if (offered == nullptr || *offered == '\0') return false;
    const std::string installed = WideToUtf8(services_.appInfo->GetInstalledVersion());
    // Only a strictly newer server version skips the reminder; an equal or older one, e.g. "2.1"
    // offered over "2.1", leads to the reinstall offer.
    if (ServerVersionIsNewer(offered, installed)) return false;
    // The finish step reports this flag with the install result.
    GetProcessFlags().reinstall = true;
    if (services_.logger != nullptr) {
        services_.logger->ClearProperties();
        services_.logger->SendEvent(catalogue::event::kReInstall);
    }
    ShowPage(kPageReminder);
    return true;
}

void MainWindow::WaitForPackageInformation() {
    if (services_.pkgInfo == nullptr) return;
    for (int slice = 0; slice < kPackageWaitSlices; ++slice) {
        // The wait ends as soon as the status leaves kRunning; after 40 slices the comparison goes
        // on whatever the status.
        if (services_.pkgInfo->GetStatus() != IPkgInfo::kRunning) return;
        ::Sleep(kPackageWaitSliceMs);
    }
}

uint64_t MainWindow::RequiredSpace() {
    const int64_t size = services_.pkgInfo != nullptr ? services_.pkgInfo->GetInstallationSize() : 0;
    // A missing package info or a size of zero or below counts as needing no space.
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

std::wstring MainWindow::GetDefaultInstallParent() {
    const uint64_t required = RequiredSpace();
    const std::wstring programFiles = ProgramFilesFolder();
    // The free space must be strictly greater than the required size.
    if (!programFiles.empty() && GetFreeSpace(programFiles) > required) return programFiles;
    const std::wstring best = GetBestVolume();
    if (!best.empty() && GetFreeSpace(best) > required) return best;
    // Neither folder has room; the caller shows the error and throws.
    ReportPathError(catalogue::value::kMaxDiskSpaceShort);
    return {};
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The taskbar button sees every message first and swallows the ones it handles.
    if (taskbar_.HandleMessage(message)) return 0;
    switch (message) {
        case WM_PKG_GOTO_PAGE:
            // The page number comes in wParam; ShowPage rejects values out of range.
            ShowPage(static_cast<int32_t>(wParam));
            return 0;
        case WM_CLOSE:
            // Download and installation cannot be abandoned halfway.
            if (currentPageNumber_ == kPageProgress) return 0;
            // On the other pages WM_CLOSE goes on to the current page, or to DefWindowProc before
            // any page is shown.
            break;
        case WM_ERASEBKGND:
            // Returning 0 skips the default background erase.
            return 0;
        case WM_PKG_OPEN_WELCOME:
            if (finish_) finish_->OpenWelcome();
            // After the welcome address is opened, the message still goes to DefWindowProc.
            return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
        default:
            break;
    }
    // Until the first page is chosen, every other message gets default handling.
    if (currentPage_ == nullptr) return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
    const LRESULT result = currentPage_->HandleMessage(message, wParam, lParam);
    // The first paint is marked only after the page has handled WM_PAINT.
    if (message == WM_PAINT) firstPaint_.Mark();
    return result;
}

bool MainWindow::ShowPage(int32_t page) {
    if (page < 0 || page >= kPageCount) return false;
    // Asking for the page already shown succeeds without entering it again, so the finish step
    // does not run twice in a row.
    if (page == currentPageNumber_) return true;
    if (page == kPageReminder) {
        ResizeAndCenter(kReminderWidth, kReminderHeight);
    } else if (currentPageNumber_ == kPageReminder) {
        ResizeAndCenter(kPageWidth, kPageHeight);
    }
    // When entering fails, for instance for lack of disk space, the current page and its number
    // stay as they were.
    if (!EnterPage(page)) return false;
    currentPageNumber_ = page;
    currentPage_ = pages_[page].get();
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
    return true;
}

template <typename View>
View& MainWindow::PageAs(int32_t page) {
    // Each page is built once, with the window and the resource manager, and kept for the window's
    // life.
    if (!pages_[page]) pages_[page] = std::make_unique<View>(Hwnd(), resources_);
    return static_cast<View&>(*pages_[page]);
}

bool MainWindow::EnterPage(int32_t page) {
    switch (page) {
        case kPageFirst: {
            CBeginView& begin = PageAs<CBeginView>(kPageFirst);
            // Coming back from the custom page, the folder chosen there is taken before the space
            // check.
            if (currentPageNumber_ == kPageCustomInstall) TakeCustomFolder();
            begin.SetInstallEnabled(GetFreeSpace(installFolder_) > RequiredSpace());
            return true;
        }
        case kPageCustomInstall: {
            CCustomeView& custom = PageAs<CCustomeView>(kPageCustomInstall);
            // The custom page gets the window's folder only when coming from the first page.
            if (currentPageNumber_ == kPageFirst) {
                // An installed product's folder is shown as it is.
                if (!installedPath_.empty()) custom.ClearAppendFolder();
                custom.SetInstallPath(installFolder_);
            }
            return true;
        }
        case kPageProgress:
            return StartInstallation();
        case kPageFinished: {
            CFinishedView& finished = PageAs<CFinishedView>(kPageFinished);
            // The step is created once and then runs again each time the finished page is entered.
            if (!finish_) {
                finish_ = std::make_unique<CFinishStep>(Hwnd(), FinishServices{services_.pkgInfo, services_.serverInfo,
                                                                               services_.appInfo, services_.logger});
            }
            finish_->Run(finished);
            return true;
        }
        case kPageReminder:
            PageAs<CReminderView>(kPageReminder).SetInstalledExePath(installedPath_);
            return true;
        default:
            return false;
    }
}

// The custom page answers an empty path until the user's folder has been
// accepted; the window's own folder then stands.
void MainWindow::TakeCustomFolder() {
    // PageAs builds the custom page if it was never shown, and a fresh page answers an empty path.
    const std::wstring& chosen = PageAs<CCustomeView>(kPageCustomInstall).InstallPath();
    if (!chosen.empty()) installFolder_ = chosen;
}

bool MainWindow::StartInstallation() {
    if (currentPageNumber_ == kPageCustomInstall) TakeCustomFolder();
    const auto* custom = static_cast<const CCustomeView*>(pages_[kPageCustomInstall].get());
    // When the custom page was never shown, joining the plan is assumed.
    const bool joinPlan = custom != nullptr ? custom->JoinPlan() : true;
    ReportJoinPlan(joinPlan);
    // Leaving the programme ends the reporting for the rest of the run.
    if (!joinPlan && services_.logger != nullptr) services_.logger->ReleaseSdk();
    // Here equal space also fails: with 100 bytes required and 100 free, the download does not
    // start.
    if (RequiredSpace() >= GetFreeSpace(installFolder_)) {
        ReportPathError(catalogue::value::kDiskSpaceShort);
        ShowError(Hwnd(), L"软件安装路径的磁盘空间不足", L"路径错误");
        // False keeps the user on the current page.
        return false;
    }
    // The choice is in place before the first tick can launch the package.
    CProgressView& progress = PageAs<CProgressView>(kPageProgress);
    progress.SetTaskbar(&taskbar_);
    progress.SetJoinPlan(joinPlan);
    progress.StartDownload(installFolder_);
    return true;
}

void MainWindow::ReportJoinPlan(bool joinPlan) {
    if (services_.logger == nullptr) return;
    services_.logger->ClearProperties();
    services_.logger->SetBoolProperty(catalogue::prop::kChooseJoinPlan, joinPlan);
    services_.logger->SendEvent(catalogue::event::kJoinPlan);
}

void MainWindow::ReportPathError(const char* status) {
    if (services_.logger == nullptr) return;
    services_.logger->ClearProperties();
    services_.logger->SetStringProperty(catalogue::prop::kErrorStatus, status);
    services_.logger->SendEvent(catalogue::event::kInstallPathError);
}
