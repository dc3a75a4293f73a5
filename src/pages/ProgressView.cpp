/*
 * Runs the progress page: it builds the banner, status line and bar, then turns the install
 * driver's reports into display changes and page changes. The driver's sink calls only post
 * private messages, and HandleMessage later turns them into ShowProgress or HandleFailure on the
 * user-interface thread. Hiding to the notification area, the icon's tip, re-adding the icon after
 * a shell restart and removing it all work through trayIcon_ and inTray_. finished_ drops late
 * progress messages and keeps the banner paused once the installation has succeeded.
 */
#include "pages/ProgressView.h"

#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "pages/DialogViews.h"
#include "pages/DialogWindows.h"
#include "pages/ModalDialog.h"
#include "report/EventCatalogue.h"
#include "report/LoggerServer.h"
#include "server/GatewayReply.h"
#include "server/GatewayTarget.h"
#include "ui/ButtonResource.h"
#include "ui/LayoutResource.h"
#include "ui/MovieResource.h"
#include "ui/PkgMessages.h"
#include "ui/ProgressResource.h"
#include "ui/ResourceManager.h"
#include "ui/SpacerResource.h"
#include "ui/TaskbarProgress.h"
#include "ui/TextResource.h"

namespace {

constexpr wchar_t kStatusPrefix[] = L"正在安装，请不要关闭：";
constexpr wchar_t kHideCaption[] = L"隐藏窗口";
constexpr wchar_t kTrayTip[] = L"Tarvel已最小化，点击弹出";
constexpr wchar_t kBannerPicture[] = L"install_banner.png";
// Looked up in the module that owns the window; HideToTray falls back to the system application
// icon when this resource is absent.
constexpr int kTrayIconResource = 102;
// This is also the wParam HandleMessage expects on WM_PKG_TRAY; tray messages carrying any other
// icon id are ignored.
constexpr UINT kTrayIconId = 0;
// The third failure of a kind offers no retry and ends the installer.
constexpr int32_t kFailuresBeforeManual = 3;

constexpr uint32_t kGrey = 0xFF69746E;
constexpr uint32_t kGreen = 0xFF00CB87;
constexpr uint32_t kDeepGreen = 0xFF00A26B;

constexpr int32_t kVertical = static_cast<int32_t>(LayoutOrientation::kVertical);
constexpr int32_t kHorizontal = static_cast<int32_t>(LayoutOrientation::kHorizontal);

WidgetStyleSet BackgroundStyles() {
    WidgetStyleSet set;
    set[kStateNormal].fillColor = 0xFFFFFFFF;
    set[kStateNormal].borderWidth = 1;
    set[kStateNormal].borderColor = 0x26FFFFFF;
    return set;
}

// Starts from the button defaults rather than an empty set. It then overrides fill, size, far
// alignment and text colour in each state, reading textColours by the same index.
WidgetStyleSet HideButtonStyles() {
    WidgetStyleSet set = CButtonResource::DefaultStyles();
    const uint32_t textColours[] = {kGrey, kGreen, kDeepGreen, kGrey};
    for (size_t i = 0; i < set.size(); ++i) {
        set[i].fillColor = 0x00FFFFFF;
        set[i].fontSize = 14;
        set[i].hAlign = kAlignFar;
        set[i].textColor = textColours[i];
    }
    return set;
}

WidgetStyleSet StatusStyles() {
    WidgetStyleSet set;
    set[kStateNormal].textColor = kGrey;
    set[kStateNormal].fillColor = 0x00FFFFFF;
    set[kStateNormal].fontSize = 14;
    return set;
}

WidgetStyleSet BarStyles() {
    WidgetStyleSet set;
    set[kStateNormal].textColor = kGreen;
    set[kStateNormal].fillColor = 0xFFF8F9F9;
    set[kStateNormal].cornerRadius = 100;
    return set;
}

// For example, 42 gives the prefix followed by "42%". A negative value is written as it is,
// although ShowPercent clamps the bar.
std::wstring StatusText(int32_t percent) { return kStatusPrefix + std::to_wstring(percent) + L"%"; }

}  // namespace

// The logger falls back to the process-wide one when the environment leaves it null. The driver
// gets this view as its sink before BuildSurface has created banner_ and bar_. Its callbacks only
// post messages, which are handled after construction.
CProgressView::CProgressView(HWND mainWindow, IResourceMgr* skin, InstallDriverEnvironment env,
                             FailureDialog failureDialog)
    : IBaseView(mainWindow, skin),
      logger_(env.logger != nullptr ? env.logger : GetLoggerServer()),
      failureDialog_(std::move(failureDialog)),
      driver_(*this, std::move(env)) {
    // Background, picture, text, bar and spacer widgets ignore the mouse. Only buttons take
    // clicks, and no widget reacts to a press alone.
    mouseRules.inertTypes = TypeBit(kTypeBackground) | TypeBit(kTypeImage) | TypeBit(kTypeText) |
                            TypeBit(kTypeProgress) | TypeBit(kTypeSpacer);
    mouseRules.pressableTypes = 0;
    mouseRules.clickableTypes = TypeBit(kTypeButton);
    trayIcon_.cbSize = sizeof trayIcon_;
    trayIcon_.hWnd = mainWindow;
    trayIcon_.uID = kTrayIconId;
    // The default route for icon changes is the shell itself; SetNotificationArea can replace it
    // later.
    notificationArea_ = [](DWORD message, NOTIFYICONDATAW& icon) {
        return ::Shell_NotifyIconW(message, &icon) != FALSE;
    };
    // A zero result means registration failed. The non-zero checks here and in HandleMessage keep
    // message 0 from being taken for the broadcast.
    taskbarCreatedMessage_ = ::RegisterWindowMessageW(L"TaskbarCreated");
    // The installer runs elevated; the shell does not, and its broadcast
    // would be filtered out without this.
    if (taskbarCreatedMessage_ != 0)
        ::ChangeWindowMessageFilterEx(mainWindow, taskbarCreatedMessage_, MSGFLT_ALLOW, nullptr);
    // The surface is built last and laid out over the window's current client rectangle.
    BuildSurface();
}

// Stop also removes any notification icon, so none is left behind when the page goes.
CProgressView::~CProgressView() { Stop(); }

void CProgressView::BuildSurface() {
    auto* root = AddWidget(std::make_unique<CLayoutResource>(kVertical, kLayoutId));
    const WidgetStyleSet backgroundStyles = BackgroundStyles();
    root->SetBackground(AddWidget(std::make_unique<CImageResource>(kBackgroundId, &backgroundStyles, kTypeBackground)));

    auto* bannerArea = AddWidget(std::make_unique<CLayoutResource>(kVertical, kLayoutId));
    bannerArea->geometry.marginLeft = 20;
    bannerArea->geometry.marginTop = 24;
    bannerArea->geometry.marginRight = 20;
    BuildBanner(*bannerArea);

    auto* statusArea = AddWidget(std::make_unique<CLayoutResource>(kVertical, kLayoutId));
    statusArea->geometry.marginLeft = 48;
    statusArea->geometry.marginRight = 48;
    statusArea->geometry.marginBottom = 24;
    BuildStatus(*statusArea);

    // The second AddChild argument weights each child: the banner area gets weight 3 and the
    // status area 1.
    root->AddChild(bannerArea, 3);
    root->AddChild(statusArea, 1);
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    // The root is laid out once, at build time, over the whole client rectangle.
    root->SetRect(client.left, client.top, client.right, client.bottom);
}

// The banner fills the area; the hide button sits in a row at its top right.
void CProgressView::BuildBanner(CLayoutResource& bannerArea) {
    // The banner's host and port come from a default-constructed GatewayTarget. The skin's banner
    // picture, or null without a skin, is handed to it as a placeholder.
    const GatewayTarget gateway;
    CSkinImage* placeholder = ResourceMgr() != nullptr ? ResourceMgr()->GetImage(kBannerPicture) : nullptr;
    banner_ = AddWidget(std::make_unique<CMovieResource>(kBannerId, nullptr, Hwnd(), gateway.host, gateway.port,
                                                         BuildBannerPath(), placeholder));
    // The banner is kept twice as wide as it is high.
    banner_->aspectRatio = 2.0;
    bannerArea.SetBackground(banner_);

    auto* buttonRow = AddWidget(std::make_unique<CLayoutResource>(kHorizontal, kLayoutId));
    // A spacer weighted 5 against the button's 1 pushes the hide button to the row's right end.
    // The spacer weighted 10 below keeps the row at the top of the banner.
    buttonRow->AddChild(AddWidget(std::make_unique<CSpacerResource>()), 5);
    const WidgetStyleSet hideStyles = HideButtonStyles();
    buttonRow->AddChild(AddWidget(std::make_unique<CButtonResource>(kHideButtonId, kHideCaption, &hideStyles)), 1);
    bannerArea.AddChild(buttonRow, 1);
    bannerArea.AddChild(AddWidget(std::make_unique<CSpacerResource>()), 10);
}

void CProgressView::BuildStatus(CLayoutResource& statusArea) {
    // The weights add up to 20: the status text takes 6 and the bar 2, with spacers of 6, 3 and 3
    // around them.
    statusArea.AddChild(AddWidget(std::make_unique<CSpacerResource>()), 6);
    const WidgetStyleSet statusStyles = StatusStyles();
    // The line reads 0 percent until the first progress message arrives.
    status_ = AddWidget(std::make_unique<CTextResource>(kStatusTextId, &statusStyles, StatusText(0)));
    statusArea.AddChild(status_, 6);
    statusArea.AddChild(AddWidget(std::make_unique<CSpacerResource>()), 3);
    const WidgetStyleSet barStyles = BarStyles();
    bar_ = AddWidget(std::make_unique<CProgressResource>(&barStyles));
    statusArea.AddChild(bar_, 2);
    statusArea.AddChild(AddWidget(std::make_unique<CSpacerResource>()), 3);
}

LRESULT CProgressView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // This is checked before the switch because the registered id is only known at run time and
    // cannot be a case label.
    if (taskbarCreatedMessage_ != 0 && message == taskbarCreatedMessage_) {
        OnTaskbarCreated();
        return 0;
    }
    switch (message) {
        case WM_PAINT:
            return PaintOpaque(message, wParam, lParam);
        case WM_PKG_TRAY:
            // lParam carries the mouse message the shell reports for the icon.
            return wParam == kTrayIconId ? OnTray(lParam) : 0;
        case WM_PKG_PROGRESS:
            ShowProgress();
            return 0;
        case WM_PKG_DOWNLOAD_FAILED:
            HandleFailure(FailureKind::kDownload);
            return 0;
        case WM_PKG_INSTALL_FAILED:
            HandleFailure(FailureKind::kInstall);
            return 0;
        case WM_PKG_REPAINT:
            Invalidate();
            return 0;
        case WM_PKG_ACTIVATE:
            return BringToFront();
        default:
            break;
    }
    LRESULT result = 0;
    // Messages no branch above claims go to the shared view handling, then to the default window
    // procedure.
    if (HandleSharedMessage(message, wParam, lParam, result)) return result;
    return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
}

// Any icon left from an earlier hide is removed first. The folder is kept so HandleFailure can
// retry with it, and finished_ is cleared so progress shows again. The banner resumes only when
// the driver reports that it started.
void CProgressView::StartDownload(const std::wstring& installFolder) {
    RemoveTrayIcon();
    installFolder_ = installFolder;
    finished_ = false;
    if (driver_.StartDownload(installFolder)) banner_->paused = false;
}

void CProgressView::SetJoinPlan(bool joinPlan) { driver_.SetJoinPlan(joinPlan); }

// The three sink calls come from the driver's timer thread, so they do nothing but post. The
// user-interface thread handles each one later.
void CProgressView::OnProgress() { ::PostMessageW(Hwnd(), WM_PKG_PROGRESS, 0, 0); }

void CProgressView::OnDownloadFailed() { ::PostMessageW(Hwnd(), WM_PKG_DOWNLOAD_FAILED, 0, 0); }

void CProgressView::OnInstallFailed() { ::PostMessageW(Hwnd(), WM_PKG_INSTALL_FAILED, 0, 0); }

void CProgressView::ShowProgress() {
    // Progress messages still queued after success are dropped here.
    if (finished_) return;
    // Success is checked before the percentage, so the tick that reports it goes straight to the
    // finish page.
    if (driver_.TakeInstalled()) {
        FinishInstallation();
        return;
    }
    ShowPercent(driver_.ComputePercent());
}

// The window may be hidden to the notification area: the finish page needs it.
void CProgressView::FinishInstallation() {
    // finished_ is set first, so any progress message handled during the later calls is already
    // ignored.
    finished_ = true;
    Stop();
    ::ShowWindow(Hwnd(), SW_SHOW);
    ::PostMessageW(Hwnd(), WM_PKG_GOTO_PAGE, kPageFinished, 0);
    // The display is forced to 100 whatever the last computed percentage was. The taskbar mirror
    // is cleared and the banner paused after that.
    ShowPercent(100);
    if (taskbar_ != nullptr) taskbar_->Clear();
    banner_->paused = true;
}

void CProgressView::ShowPercent(int32_t percent) {
    // The bar takes an unsigned value, so a negative percentage is clamped to 0 there while the
    // text shows the raw number. For example, -1 leaves the bar empty and the text ending in
    // "-1%".
    bar_->SetPercent(static_cast<uint32_t>(percent < 0 ? 0 : percent));
    status_->text = StatusText(percent);
    if (taskbar_ != nullptr) taskbar_->ShowPercent(percent);
    // While the window is hidden, this keeps the icon's tip in step with the new status line.
    UpdateTrayTip();
    Invalidate();
}

void CProgressView::HandleFailure(FailureKind kind) {
    // The counts are kept separately for download and install, and this page never resets them, so
    // they add up across retries.
    InstallFailureCounts& counts = GetInstallFailureCounts();
    int32_t& count = kind == FailureKind::kDownload ? counts.download : counts.install;
    // The count is raised before the check. The first failure gives 1; the third gives 3, which
    // reaches kFailuresBeforeManual and leads to the manual dialog.
    ++count;
    ::ReleaseCapture();
    banner_->paused = true;
    // Capture is released, the banner paused and the driver stopped before any dialog runs. Stop
    // also removes the icon, so the window is shown again in its place.
    Stop();
    ::ShowWindow(Hwnd(), SW_SHOW);
    if (taskbar_ != nullptr) taskbar_->ShowError();
    if (count < kFailuresBeforeManual) {
        // A retry restarts with the kept folder. Declining clears the taskbar mirror and sends the
        // flow back to the first page.
        if (ShowNetworkErrorDialog(kind, count)) {
            StartDownload(installFolder_);
            return;
        }
        if (taskbar_ != nullptr) taskbar_->Clear();
        ::PostMessageW(Hwnd(), WM_PKG_GOTO_PAGE, kPageFirst, 0);
        Invalidate();
        return;
    }
    // From the third failure of a kind there is no retry: after the manual dialog, the message
    // loop is told to quit.
    if (kind == FailureKind::kDownload) {
        ShowManualDownloadDialog(count);
    } else {
        ShowManualInstallDialog(count);
    }
    if (taskbar_ != nullptr) taskbar_->Clear();
    ::PostQuitMessage(0);
}

// The network error dialog: mode 1 after a failed download, 2 after a failed
// installation; true when the user asked to retry.
bool CProgressView::ShowNetworkErrorDialog(FailureKind kind, int32_t count) {
    // An injected dialog replaces the real one entirely, and its answer is returned unchanged.
    if (failureDialog_) return failureDialog_(kind, count);
    ErrorWindow dialog(Hwnd(), ResourceMgr(), logger_);
    dialog.SetMode(kind == FailureKind::kDownload ? ErrorView::kAfterDownloadFailure : ErrorView::kAfterInstallFailure);
    return RunModalDialog(dialog, Hwnd(), WM_PKG_RETRY);
}

void CProgressView::ShowManualDownloadDialog(int32_t count) {
    if (failureDialog_) {
        failureDialog_(FailureKind::kDownload, count);
        return;
    }
    DownloadReminderWindow dialog(Hwnd(), ResourceMgr(), logger_);
    // The manual dialog gets the driver's download address. Whatever it returns is ignored.
    dialog.SetDownloadUrl(driver_.DownloadUrl());
    RunModalDialog(dialog, Hwnd(), 0);
}

void CProgressView::ShowManualInstallDialog(int32_t count) {
    if (failureDialog_) {
        failureDialog_(FailureKind::kInstall, count);
        return;
    }
    InstallReminderWindow dialog(Hwnd(), ResourceMgr(), logger_);
    // This dialog gets the path of the driver's package, and its result is ignored as well.
    dialog.SetPackagePath(driver_.PackagePath());
    RunModalDialog(dialog, Hwnd(), 0);
}

void CProgressView::OnClick(int32_t index, LPARAM) {
    const IBaseResource* widget = WidgetAt(index);
    // A null widget and any widget other than the hide button are ignored.
    if (widget == nullptr || widget->id != kHideButtonId) return;
    WriteClick(catalogue::action::kProgressHide);
    banner_->paused = true;
    // The WM_PKG_TRAY posted next carries wParam 0 and lParam 0. OnTray ignores it, because 0 is
    // neither button-release message.
    HideToTray();
    ::PostMessageW(Hwnd(), WM_PKG_TRAY, 0, 0);
}

// Without an icon of its own the installer could not be found again once
// hidden: the system's application icon stands in.
void CProgressView::HideToTray() {
    const auto module = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(Hwnd(), GWLP_HINSTANCE));
    // uFlags names all three fields here. Tip-only modifies narrow it to NIF_TIP and then restore
    // this full set.
    trayIcon_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    trayIcon_.uCallbackMessage = WM_PKG_TRAY;
    trayIcon_.hIcon = ::LoadIconW(module, MAKEINTRESOURCEW(kTrayIconResource));
    if (trayIcon_.hIcon == nullptr) trayIcon_.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    ::lstrcpynW(trayIcon_.szTip, kTrayTip, static_cast<int>(std::size(trayIcon_.szTip)));
    ::ShowWindow(Hwnd(), SW_HIDE);
    // The window is hidden before the icon is added; AddTrayIcon shows it again if the shell
    // refuses the icon.
    AddTrayIcon();
}

// A hidden window without an icon could not be found again: where the shell
// refuses the icon, the window shows itself again.
void CProgressView::AddTrayIcon() {
    // inTray_ records whether the shell took the icon. UpdateTrayTip and OnTaskbarCreated do
    // nothing while it is false.
    inTray_ = notificationArea_(NIM_ADD, trayIcon_);
    if (inTray_) {
        // The tip is refreshed at once, so it carries the current status line and not just the
        // fixed text.
        UpdateTrayTip();
        return;
    }
    ::ShowWindow(Hwnd(), SW_SHOW);
    // The banner resumes only while the installation is unfinished.
    if (!finished_) banner_->paused = false;
}

// A restarted shell has lost the icon. The same broadcast also comes while
// the icon is still there (the shell sends it when the display changes, Wine
// when its tray window appears): an icon the shell still knows is left alone.
void CProgressView::OnTaskbarCreated() {
    if (!inTray_) return;
    // A tip-only modify serves as a probe: it succeeds only while the shell still knows the icon.
    trayIcon_.uFlags = NIF_TIP;
    const bool known = notificationArea_(NIM_MODIFY, trayIcon_);
    // The full flags are restored, so a following NIM_ADD sends the icon, the callback message and
    // the tip.
    trayIcon_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    if (!known) AddTrayIcon();
}

// While the window is hidden the icon's tip is the one place the user sees
// how far the installation is: the page's status line follows the tip.
void CProgressView::UpdateTrayTip() {
    // Nothing is sent while not in the tray, even though ShowPercent calls this on every change.
    if (!inTray_) return;
    // The fixed text, a line break and the status line, cut to one less than the buffer size to
    // leave room for the null. For example, with the 128-character szTip, at most 127 characters
    // are kept.
    const std::wstring tip = (std::wstring(kTrayTip) + L"\n" + status_->text).substr(0, std::size(trayIcon_.szTip) - 1);
    // Every tick shows the percentage; the shell hears only of a new one.
    if (tip == trayIcon_.szTip) return;
    ::lstrcpynW(trayIcon_.szTip, tip.c_str(), static_cast<int>(std::size(trayIcon_.szTip)));
    trayIcon_.uFlags = NIF_TIP;
    notificationArea_(NIM_MODIFY, trayIcon_);
    trayIcon_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
}

LRESULT CProgressView::OnTray(LPARAM mouseMessage) {
    // Only a left or right button release restores the window; other mouse messages from the icon
    // are ignored.
    if (mouseMessage != WM_LBUTTONUP && mouseMessage != WM_RBUTTONUP) return 0;
    ::ShowWindow(Hwnd(), SW_SHOW);
    banner_->paused = false;
    // The icon goes once the window is visible again, and the click is then logged.
    RemoveTrayIcon();
    WriteClick(catalogue::action::kProgressTrayShow);
    return 0;
}

// A second start of the installer. The banner animates again unless the
// installation has already finished.
LRESULT CProgressView::BringToFront() {
    ::ShowWindow(Hwnd(), SW_SHOW);
    // The icon is removed whether or not the window was hidden, and the activation result is the
    // message's answer.
    RemoveTrayIcon();
    if (!finished_) banner_->paused = false;
    return ShowAndActivate(Hwnd(), true);
}

void CProgressView::RemoveTrayIcon() {
    // The delete is sent even when no icon was added, and inTray_ is cleared whatever the shell
    // answers.
    notificationArea_(NIM_DELETE, trayIcon_);
    inTray_ = false;
}

void CProgressView::Stop() {
    // The driver is stopped before the icon goes, so no tick can refresh the tip afterwards.
    driver_.Stop();
    RemoveTrayIcon();
}

void CProgressView::WriteClick(const char* action) {
    // Without a logger, click records are dropped.
    if (logger_ != nullptr) logger_->WriteClickRecord(catalogue::page::kProgress, action, catalogue::kNoExtra);
}
