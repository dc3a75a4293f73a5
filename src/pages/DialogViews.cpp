/*
 * Draws the installer's modal dialogs as layered pages and turns their two buttons into answers.
 * CDialogView builds one layout from the kContent entry chosen by DialogKind and handles the mouse
 * itself. A press on a button updates its state, a release over a button posts WM_PKG_CLICK, and
 * that click calls the subclass's OnButton with the button id and then EndDialog. Each subclass
 * logs the click under its own page name and acts on the first button by posting a confirmation or
 * retry message, opening a download address or running a package. The base EndDialog hides the
 * window and posts WM_CLOSE and WM_QUIT, while the two reminder views only post a quit message.
 */
#include "pages/DialogViews.h"

#include <shellapi.h>

#include <memory>

#include "pages/PageEvents.h"
#include "pages/PageKit.h"
#include "pages/WebAddress.h"
#include "report/EventCatalogue.h"
#include "sys/FileUtil.h"
#include "ui/ButtonResource.h"
#include "ui/ImageResource.h"
#include "ui/LayoutResource.h"
#include "ui/PkgMessages.h"
#include "ui/ResourceManager.h"
#include "ui/SpacerResource.h"
#include "ui/TextResource.h"

namespace {

// How a button looks in the normal, hover and pressed states.
struct ButtonLook {
    // Each array holds the normal, hover and pressed values in the order ButtonStyles copies them
    // into style slots 0 to 2.
    uint32_t text[3];
    uint32_t fill[3];
    int32_t borderWidth;
    uint32_t border;
};

// These are the looks for the first button; Build always gives the second button kGreenButton.
constexpr ButtonLook kLightButton = {
    {0xFF75807A, 0xFF00CB87, 0xFFF8F9F9}, {0xFFF8F9F9, 0xFFF8F9F9, 0xFFE8FFF4}, 1, 0xFFF8F9F9};
constexpr ButtonLook kPlainLightButton = {
    {0xFF666666, 0xFF999999, 0xFF666666}, {0xFFF8F9F9, 0xFFF8F9F9, 0xFFE8FFF4}, 0, 0xFFC0C0C0};
constexpr ButtonLook kGreenButton = {
    {0xFFFFFFFF, 0xFFFFFFFF, 0xFF25E887}, {0xFF25E887, 0xFF00CB87, 0xFF00CB87}, 0, 0xFFC0C0C0};

// This is what one dialog kind shows; only the first kContent entry has a close button.
struct DialogContent {
    bool closeButton;
    int32_t layoutId;
    uint32_t titleBarBorder;
    int32_t iconId;
    const wchar_t* icon;
    const wchar_t* heading;
    uint32_t headingColour;
    const wchar_t* message;
    const wchar_t* firstCaption;
    const wchar_t* secondCaption;
    const ButtonLook* firstLook;
};

// By DialogKind.
const DialogContent kContent[] = {
    {true, 6, 0x00FFFFFF, 5, L"inquire_icon.png", L"确定要取消安装吗？", 0xD9171C1B,
     L"安装尚未开始，关闭窗口会取消安装，点击“取消”后继续安装。", L"确认", L"取消", &kLightButton},
    {false, 5, 0x26FFFFFF, 3, L"error_icon.png", L"网络异常", 0xD9171C1B,
     L"检测到网络异常，必要组件无法加载，请检查网络后重试。", L"立即重试", L"稍后重试", &kLightButton},
    {false, 5, 0x00FFFFFF, 3, L"error_icon.png", L"网络异常", 0xD9171C1B,
     L"您的网络环境存在网络异常，需要手动下载软件必要组件，请点击“确认”开始下载。", L"确认", L"取消",
     &kPlainLightButton},
    {false, 5, 0x00FFFFFF, 3, L"error_icon.png", L"配置环境异常", 0xFF1A1A1A,
     L"检测到配置环境存在一些问题，不过不用担心，已为您准备好安装包可供安装，是否确认手动安装？", L"确认", L"取消",
     &kLightButton},
};

// Both dialog buttons get this 38:15 aspect ratio, about 2.53.
constexpr double kDialogButtonAspect = 38.0 / 15.0;
constexpr uint32_t kDialogFontSize = 14;

// Fills only the three button states from look. Build passes true for centredVertically just for
// the second button.
WidgetStyleSet ButtonStyles(const ButtonLook& look, bool centredVertically) {
    WidgetStyleSet set;
    for (int32_t i = 0; i < 3; ++i) {
        WidgetStyle& s = set[i];
        s.cornerRadius = 2;
        s.fontSize = kDialogFontSize;
        s.hAlign = kAlignCentre;
        s.textColor = look.text[i];
        s.fillColor = look.fill[i];
        s.borderWidth = look.borderWidth;
        s.borderColor = look.border;
        if (centredVertically) s.vAlign = kAlignCentre;
    }
    return set;
}

// Only the normal state is set, because these cards are background widgets, a type the mouse rules
// treat as inert.
WidgetStyleSet CardStyles(uint32_t fill, uint32_t border) {
    WidgetStyleSet set;
    set[kStateNormal].fillColor = fill;
    set[kStateNormal].borderWidth = 1;
    set[kStateNormal].borderColor = border;
    set[kStateNormal].cornerRadius = 4;
    return set;
}

}  // namespace

CDialogView::CDialogView(HWND dialog, IResourceMgr* skin, ILoggerServer* logger, DialogKind kind)
    : IBaseView(dialog, skin), logger_(logger) {
    // Backgrounds, images, texts and spacers are ignored by the mouse, so only buttons respond.
    mouseRules.inertTypes = TypeBit(kTypeBackground) | TypeBit(kTypeImage) | TypeBit(kTypeText) | TypeBit(kTypeSpacer);
    // Enter takes the button drawn as the one to press (green in every
    // dialog); Escape is the close button, which answers nothing.
    keyRules.mainId = kSecondButtonId;
    keyRules.escapeId = kCloseButtonId;
    Build(kind);
}

void CDialogView::Build(DialogKind kind) {
    // kind indexes kContent directly, so it must be one of its four entries.
    const DialogContent& content = kContent[static_cast<int>(kind)];
    const auto picture = [this](const wchar_t* name) {
        return ResourceMgr() != nullptr ? ResourceMgr()->GetImage(name) : nullptr;
    };
    // Every layout of a dialog takes the layout id of its content entry.
    const auto layout = [&](int32_t orientation) {
        return AddWidget(std::make_unique<CLayoutResource>(orientation, content.layoutId));
    };
    const auto spacer = [this] { return AddWidget(std::make_unique<CSpacerResource>()); };

    auto* root = layout(1);
    const WidgetStyleSet card = CardStyles(0xFFFFFFFF, 0x26FFFFFF);
    root->SetBackground(AddWidget(std::make_unique<CImageResource>(0, &card, kTypeBackground)));

    auto* titleBar = layout(2);
    titleBar->geometry.marginLeft = 10;
    titleBar->geometry.marginTop = 5;
    titleBar->geometry.marginRight = 10;
    titleBar->geometry.marginBottom = 5;
    const WidgetStyleSet bar = CardStyles(0x66F7FDFD, content.titleBarBorder);
    auto* barBackground = AddWidget(std::make_unique<CImageResource>(0, &bar, kTypeBackground));
    barBackground->outsetX = -1;
    barBackground->outsetY = -2;
    titleBar->SetBackground(barBackground);
    const WidgetStyleSet titleStyle = [] {
        WidgetStyleSet set;
        set[kStateNormal].textColor = 0xFF75807A;
        set[kStateNormal].fillColor = 0x00FFFFFF;
        set[kStateNormal].fontSize = kDialogFontSize;
        return set;
    }();
    titleBar->AddChild(AddWidget(std::make_unique<CTextResource>(4, &titleStyle, L"Tarvel")), 27);
    // Only the content with closeButton set puts a close button in the title bar.
    if (content.closeButton) {
        titleBar->AddChild(AddWidget(MakeCloseButton(kCloseButtonId, ResourceMgr())), 1);
    }
    root->AddChild(titleBar, 3);

    auto* body = layout(1);
    body->geometry.marginLeft = 24;
    body->geometry.marginTop = 16;
    body->geometry.marginRight = 24;
    body->geometry.marginBottom = 16;
    root->AddChild(body, 17);

    auto* messageBlock = layout(1);
    body->AddChild(messageBlock, 5);
    auto* headingRow = layout(2);
    messageBlock->AddChild(headingRow, 40);
    auto* icon = AddWidget(std::make_unique<CImageResource>(content.iconId, nullptr, kTypeImage));
    icon->SetImage(picture(content.icon));
    headingRow->AddChild(icon, 30);
    headingRow->AddChild(spacer(), 16);
    WidgetStyleSet headingStyle;
    headingStyle[kStateNormal].textColor = content.headingColour;
    headingStyle[kStateNormal].fontSize = kDialogFontSize;
    headingRow->AddChild(AddWidget(std::make_unique<CTextResource>(4, &headingStyle, content.heading)), 300);

    auto* textRow = layout(2);
    messageBlock->AddChild(textRow, 60);
    // These spacers take the same 30 and 16 as the heading row's icon and spacer, so the message
    // lines up under the heading text.
    textRow->AddChild(spacer(), 30);
    textRow->AddChild(spacer(), 16);
    WidgetStyleSet messageStyle;
    messageStyle[kStateNormal].textColor = 0xA6171C1B;
    messageStyle[kStateNormal].fontSize = kDialogFontSize;
    messageStyle[kStateNormal].vAlign = kAlignNear;
    textRow->AddChild(AddWidget(std::make_unique<CTextResource>(4, &messageStyle, content.message)), 300);

    auto* buttonRow = layout(2);
    body->AddChild(buttonRow, 2);
    buttonRow->AddChild(spacer(), 15);
    const WidgetStyleSet firstStyle = ButtonStyles(*content.firstLook, false);
    auto* first = AddWidget(std::make_unique<CButtonResource>(kFirstButtonId, content.firstCaption, &firstStyle));
    first->aspectRatio = kDialogButtonAspect;
    buttonRow->AddChild(first, 6);
    buttonRow->AddChild(spacer(), 1);
    const WidgetStyleSet secondStyle = ButtonStyles(kGreenButton, true);
    auto* second = AddWidget(std::make_unique<CButtonResource>(kSecondButtonId, content.secondCaption, &secondStyle));
    second->aspectRatio = kDialogButtonAspect;
    buttonRow->AddChild(second, 6);

    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    // The root is sized to the dialog's client area after all its children exist.
    root->SetRect(client.left, client.top, client.right, client.bottom);
}

LRESULT CDialogView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            return PaintLayered();
        case WM_LBUTTONDOWN:
            return OnPress(wParam, lParam);
        case WM_LBUTTONUP:
            return OnRelease(wParam, lParam);
        case WM_PKG_CLICK:
            // OnRelease posted this index, and it is checked again here. OnButton runs before
            // EndDialog, so any message it posts is queued ahead of WM_CLOSE and WM_QUIT.
            if (IsButton(static_cast<int32_t>(wParam))) {
                OnButton(WidgetAt(static_cast<int32_t>(wParam))->id);
                EndDialog();
            }
            return 0;
        case WM_MOUSEMOVE:
        // Hover and keys go through the shared handling, and its result is returned whether or not
        // it took the message.
        case WM_KEYDOWN: {
            LRESULT result = 0;
            HandleSharedMessage(message, wParam, lParam, result);
            return result;
        }
        default:
            return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
    }
}

bool CDialogView::IsButton(int32_t index) const {
    const IBaseResource* widget = WidgetAt(index);
    // HitTest may point at no widget, and that counts as not a button.
    return widget != nullptr && widget->type == kTypeButton;
}

// Dialogs cannot be dragged: a press beside the buttons only lets go of the
// mouse.
LRESULT CDialogView::OnPress(WPARAM wParam, LPARAM lParam) {
    // The default procedure runs first, and its result is returned in both cases.
    const LRESULT result = ::DefWindowProcW(Hwnd(), WM_LBUTTONDOWN, wParam, lParam);
    const int32_t index = HitTest(lParam);
    if (!IsButton(index)) {
        ::ReleaseCapture();
        return result;
    }
    // The dialog is repainted only when the press changed a button's state.
    if (UpdateWidgetStates(index, WM_LBUTTONDOWN)) Invalidate();
    return result;
}

LRESULT CDialogView::OnRelease(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = ::DefWindowProcW(Hwnd(), WM_LBUTTONUP, wParam, lParam);
    const int32_t index = HitTest(lParam);
    // A release away from a button gives no click. The answer comes in WM_PKG_CLICK, which is
    // posted so it is handled after this message.
    if (IsButton(index)) ::PostMessageW(Hwnd(), WM_PKG_CLICK, static_cast<WPARAM>(index), lParam);
    return result;
}

// Hiding takes the dialog off the screen at once. WM_CLOSE and WM_QUIT are queued behind anything
// OnButton posted.
void CDialogView::EndDialog() {
    ::ShowWindow(Hwnd(), SW_HIDE);
    ::PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
    ::PostMessageW(Hwnd(), WM_QUIT, 0, 0);
}

WarnView::WarnView(HWND dialog, IResourceMgr* skin, ILoggerServer* logger)
    : CDialogView(dialog, skin, logger, DialogKind::kCancel) {}

void WarnView::OnButton(int32_t id) {
    // mode_ picks the page name the click is logged under.
    const char* page = mode_ == kFromBeginPage ? catalogue::page::kCancelFromBegin : catalogue::page::kCancelFromCustom;
    // Only the first button posts WM_PKG_CANCEL_CONFIRMED, the message CCancelPrompt runs its
    // modal dialog for; the second button only logs.
    if (id == kFirstButtonId) {
        WriteClick(Logger(), page, catalogue::action::kDialogFirst);
        ::PostMessageW(Hwnd(), WM_PKG_CANCEL_CONFIRMED, 0, 0);
    } else if (id == kSecondButtonId) {
        WriteClick(Logger(), page, catalogue::action::kDialogSecond);
    }
}

ErrorView::ErrorView(HWND dialog, IResourceMgr* skin, ILoggerServer* logger)
    : CDialogView(dialog, skin, logger, DialogKind::kNetworkError) {}

void ErrorView::OnButton(int32_t id) {
    const char* page =
        mode_ == kAfterDownloadFailure ? catalogue::page::kNetworkErrorDownload : catalogue::page::kNetworkErrorInstall;
    // The first button asks for a retry with WM_PKG_RETRY; the second button only logs.
    if (id == kFirstButtonId) {
        WriteClick(Logger(), page, catalogue::action::kDialogFirst);
        ::PostMessageW(Hwnd(), WM_PKG_RETRY, 0, 0);
    } else if (id == kSecondButtonId) {
        WriteClick(Logger(), page, catalogue::action::kDialogSecond);
    }
}

DownloadReminderView::DownloadReminderView(HWND dialog, IResourceMgr* skin, ILoggerServer* logger)
    : CDialogView(dialog, skin, logger, DialogKind::kManualDownload) {}

void DownloadReminderView::OnButton(int32_t id) {
    if (id == kFirstButtonId) {
        WriteClick(Logger(), catalogue::page::kManualDownload, catalogue::action::kDialogFirst);
        // The address is opened only through the logger, and only when there is a logger and
        // downloadUrl_ is a web address.
        if (Logger() != nullptr && IsWebAddress(downloadUrl_)) Logger()->OpenUrl(downloadUrl_.c_str());
    } else if (id == kSecondButtonId) {
        WriteClick(Logger(), catalogue::page::kManualDownload, catalogue::action::kDialogSecond);
    }
}

// PostQuitMessage makes WM_QUIT arrive once the queue has nothing else, and the window is neither
// hidden nor closed here.
void DownloadReminderView::EndDialog() { ::PostQuitMessage(0); }

InstallReminderView::InstallReminderView(HWND dialog, IResourceMgr* skin, ILoggerServer* logger)
    : CDialogView(dialog, skin, logger, DialogKind::kManualInstall) {}

void InstallReminderView::OnButton(int32_t id) {
    if (id == kFirstButtonId) {
        WriteClick(Logger(), catalogue::page::kManualInstall, catalogue::action::kDialogFirst);
        // The package runs through the shell only when its file exists; otherwise nothing is
        // shown.
        if (FileExists(packagePath_)) {
            ::ShellExecuteW(nullptr, L"open", packagePath_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
    } else if (id == kSecondButtonId) {
        WriteClick(Logger(), catalogue::page::kManualInstall, catalogue::action::kDialogSecond);
    }
}

// This ends the same way as the download reminder, with only a quit message.
void InstallReminderView::EndDialog() { ::PostQuitMessage(0); }
