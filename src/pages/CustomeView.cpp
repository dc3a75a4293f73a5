/*
 * Builds and runs the custom-install page on the main window. Build lays out the widgets,
 * including the native edit box and the space texts, and the page keeps pointers to the ones it
 * changes later. A folder reaches SetInstallPath from the edit box when it loses the focus or from
 * the folder browser. ResolveFolder checks it and may append the product subfolder, and the free
 * space of its drive is then compared with the package size. enoughSpace_ is the shared state,
 * which RefreshSpace turns into the install button's state and the warning's visibility on every
 * widget update.
 */
#include "pages/CustomeView.h"

#include <objbase.h>
#include <shlobj.h>

#include <memory>
#include <utility>

#include "pages/DialogWindows.h"
#include "pages/InstallChoice.h"
#include "pages/PageEvents.h"
#include "pages/PageStyles.h"
#include "report/EventCatalogue.h"
#include "sys/FileUtil.h"
#include "sys/Folders.h"
#include "ui/ButtonResource.h"
#include "ui/CheckboxResource.h"
#include "ui/EditResource.h"
#include "ui/ImageResource.h"
#include "ui/LayoutResource.h"
#include "ui/PkgMessages.h"
#include "ui/ResourceManager.h"
#include "ui/SpacerResource.h"
#include "ui/TextResource.h"

namespace {

// These are the ids OnClick switches on. Every static text shares kLabelId and every layout shares
// kLayoutId, so neither ever matches a click case.
enum CustomIds : int32_t {
    kBackgroundId = 0,
    kBackId = 1,
    kBrowseId = 2,
    kInstallId = 3,
    kRequiredId = 6,
    kFreeId = 7,
    kWarningId = 8,
    kJoinPlanId = 9,
    kLabelId = 10,
    kLayoutId = 11,
};

// Typed text longer than this is refused rather than cut to a folder the
// user did not type.
constexpr int kMaxTypedPath = 260;
constexpr double kInstallAspect = 3.5;
// The folder browser shows this as its lpszTitle text above the folder tree.
constexpr wchar_t kBrowseTitle[] = L"安装路径选择：";
// Larger than any path the shell hands back.
constexpr size_t kBrowsePathChars = 1024;
// OnEditColour sets these text and background colours on the edit box's device context for
// WM_CTLCOLOREDIT.
constexpr COLORREF kEditText = RGB(0x17, 0x1C, 0x1B);
constexpr COLORREF kEditBackground = RGB(0xFF, 0xFF, 0xFF);

// This deleter lets a unique_ptr free the item list from SHBrowseForFolderW with CoTaskMemFree on
// every return path of BrowseForFolder.
struct PidlFree {
    void operator()(ITEMIDLIST* pidl) const { ::CoTaskMemFree(pidl); }
};

// The new-style folder browser needs COM on this thread for the call.
class ComApartment {
public:
    // CoInitializeEx also succeeds with S_FALSE when the thread is already initialised, which
    // still needs its CoUninitialize. A failure, such as a different threading mode, leaves
    // initialised_ false so nothing is undone.
    ComApartment() : initialised_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (initialised_) ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialised_;
};

}  // namespace

// cancel_ keeps a reference to this page but only uses it later, from Close.
CCustomeView::CCustomeView(HWND mainWindow, IResourceMgr* skin, ILoggerServer* logger, IPkgInfo* pkgInfo)
    : IBaseView(mainWindow, skin),
      logger_(logger),
      pkgInfo_(pkgInfo),
      cancel_(*this, skin, logger,
              {kCustomCancelClass, WarnView::kFromCustomInstallPage, catalogue::value::kCustomInstall}) {
    // Only buttons and check boxes take part in click handling.
    mouseRules.clickableTypes = TypeBit(kTypeButton) | TypeBit(kTypeCheckbox);
    // The page has no close button; Escape asks to cancel as closing does.
    keyRules.mainId = kInstallId;
    keyRules.escapeCloses = true;
    Build();
    // This is reported after Build, so when creating the edit box throws, nothing is reported.
    ReportPageShown(logger_, catalogue::value::kCustomInstall);
}

void CCustomeView::Build() {
    // Images come from the skin; without one, every picture is null.
    const auto picture = [this](const wchar_t* name) {
        return ResourceMgr() != nullptr ? ResourceMgr()->GetImage(name) : nullptr;
    };
    const auto layout = [this](int32_t orientation) {
        return AddWidget(std::make_unique<CLayoutResource>(orientation, kLayoutId));
    };
    const auto spacer = [this] { return AddWidget(std::make_unique<CSpacerResource>()); };
    const WidgetStyleSet labelStyle = TextStyles(0xFF69746E, 14);
    const WidgetStyleSet valueStyle = TextStyles(0xFF171C1B, 14);
    // Every plain label uses kLabelId and the grey label style.
    const auto label = [&](const wchar_t* text) {
        return AddWidget(std::make_unique<CTextResource>(kLabelId, &labelStyle, text));
    };

    auto* root = layout(1);
    root->geometry.marginLeft = 20;
    root->geometry.marginTop = 24;
    root->geometry.marginRight = 20;
    WidgetStyleSet backgroundStyle;
    backgroundStyle[kStateNormal].fillColor = 0xFFFFFFFF;
    backgroundStyle[kStateNormal].borderWidth = 1;
    backgroundStyle[kStateNormal].borderColor = 0x26FFFFFF;
    // This white, bordered background sits behind the whole tree and has main_bg.png set on it.
    auto* background = AddWidget(std::make_unique<CImageResource>(kBackgroundId, &backgroundStyle, kTypeBackground));
    background->SetImage(picture(L"main_bg.png"));
    root->SetBackground(background);

    auto* topBar = layout(2);
    root->AddChild(topBar, 4);
    WidgetStyleSet backStyle;
    // There is one text colour per state for the four style slots filled below; the fill is the
    // same in all of them.
    const uint32_t backColours[] = {0xFF69746E, 0xFF00CB87, 0xFF00A26B, 0xFF69746E};
    for (int32_t i = 0; i < 4; ++i) {
        backStyle[i].fillColor = 0x00FFFFFF;
        backStyle[i].textColor = backColours[i];
    }
    back_ = AddWidget(std::make_unique<CButtonResource>(kBackId, L"返回", &backStyle));
    back_->SetStateImage(kStateNormal, picture(L"custom_btn_back_normal.png"));
    back_->SetStateImage(kStateHover, picture(L"custom_btn_back_hover.png"));
    back_->SetStateImage(kStatePressed, picture(L"custom_btn_back_press.png"));
    topBar->AddChild(back_, 5);
    topBar->AddChild(spacer(), 23);

    auto* body = layout(1);
    body->geometry.marginLeft = 24;
    body->geometry.marginTop = 30;
    body->geometry.marginRight = 24;
    body->geometry.marginBottom = 30;
    root->AddChild(body, 88);
    const WidgetStyleSet titleStyle = TextStyles(0xFF171C1B, 24);
    body->AddChild(AddWidget(std::make_unique<CTextResource>(kLabelId, &titleStyle, L"自定义安装")), 8);
    body->AddChild(spacer(), 3);

    auto* pathRow = layout(2);
    body->AddChild(pathRow, 4);
    pathRow->AddChild(label(L"安装路径: "), 8);
    // The edit box is a native child window of the main window, which is why back and install hide
    // it before leaving the page.
    edit_ = AddWidget(std::make_unique<CEditResource>(&valueStyle, Hwnd()));
    edit_->outsetY = 4;
    pathRow->AddChild(edit_, 38);
    const WidgetStyleSet linkStyle = LinkStyles();
    browse_ = AddWidget(std::make_unique<CButtonResource>(kBrowseId, L"浏览", &linkStyle));
    pathRow->AddChild(browse_, 4);
    body->AddChild(spacer(), 3);

    auto* spaceRow = layout(2);
    body->AddChild(spaceRow, 4);
    spaceRow->AddChild(label(L"所需空间: "), 8);
    required_ = AddWidget(std::make_unique<CTextResource>(kRequiredId, &valueStyle, L""));
    spaceRow->AddChild(required_, 8);
    spaceRow->AddChild(label(L"可用空间: "), 8);
    free_ = AddWidget(std::make_unique<CTextResource>(kFreeId, &valueStyle, L""));
    spaceRow->AddChild(free_, 8);
    const WidgetStyleSet warningStyle = TextStyles(0xFFFF4D4F, 12);
    warning_ = AddWidget(std::make_unique<CTextResource>(kWarningId, &warningStyle, L"（该磁盘分区可用空间不足）"));
    // The warning stays hidden until RefreshSpace finds the drive too small.
    warning_->visible = false;
    spaceRow->AddChild(warning_, 18);
    body->AddChild(spacer(), 3);

    auto* optionsRow = layout(2);
    body->AddChild(optionsRow, 4);
    optionsRow->AddChild(label(L"其它选项: "), 8);
    const WidgetStyleSet optionStyle = OptionStyles();
    // Its selected value is 1 or 0, and UpdateWidgetStates flips it on a click.
    joinBox_ = AddWidget(std::make_unique<CCheckboxResource>(kJoinPlanId, &optionStyle, L"同意并参加用户体验改善计划",
                                                             picture(L"main_checkbox_select.png"),
                                                             picture(L"main_checkbox_deselect.png")));
    joinBox_->outsetY = -4;
    optionsRow->AddChild(joinBox_, 42);
    body->AddChild(spacer(), 2);

    auto* buttonRow = layout(2);
    body->AddChild(buttonRow, 18);
    buttonRow->AddChild(spacer(), 24);
    const WidgetStyleSet installStyle = InstallButtonStyles();
    install_ = AddWidget(std::make_unique<CButtonResource>(kInstallId, L"立即安装", &installStyle));
    install_->aspectRatio = kInstallAspect;
    buttonRow->AddChild(install_, 23);
    buttonRow->AddChild(spacer(), 24);
    const WidgetStyleSet messageStyle = TextStyles(0xFFFF4D4F, 13, kAlignCentre);
    body->AddChild(AddWidget(std::make_unique<CTextResource>(kLabelId, &messageStyle, L"")), 1);

    // The tree is sized to the client area once, after every child is added.
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    root->SetRect(client.left, client.top, client.right, client.bottom);
}

// This needs Build to have created edit_.
HWND CCustomeView::EditControl() const { return edit_->Control(); }

LRESULT CCustomeView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            return PaintOpaque(message, wParam, lParam);
        case WM_CLOSE:
            return cancel_.Close();
        case WM_COMMAND:
            return OnCommand(wParam, lParam);
        case WM_CTLCOLOREDIT:
            return OnEditColour(reinterpret_cast<HDC>(wParam));
        case WM_LBUTTONDOWN:
            // The edit box reports its text when it loses the focus.
            if (WidgetAt(HitTest(lParam)) != edit_) ::SetFocus(Hwnd());
            // A click still goes on to the shared handling below. Moving the focus off the edit
            // box raises EN_KILLFOCUS, which OnCommand turns into SetInstallPath.
            break;
        default:
            break;
    }
    LRESULT result = 0;
    // Messages the shared handler does not take go to the default procedure.
    if (HandleSharedMessage(message, wParam, lParam, result)) return result;
    return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
}

LRESULT CCustomeView::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The edit box's notifications come as WM_COMMAND, with its control id in the low word and the
    // code in the high word. Only losing the focus reads the text.
    if (LOWORD(wParam) == CEditResource::kId && HIWORD(wParam) == EN_KILLFOCUS && edit_ != nullptr) {
        const std::wstring typed = edit_->ReadText();
        // For example, 300 typed characters exceed 260, so the edit box gets installPath_ back and
        // nothing is resolved.
        if (typed.size() > static_cast<size_t>(kMaxTypedPath)) {
            ::SetWindowTextW(edit_->Control(), installPath_.c_str());
        } else {
            SetInstallPath(typed);
        }
    }
    // Every WM_COMMAND also goes on to the default procedure.
    return ::DefWindowProcW(Hwnd(), WM_COMMAND, wParam, lParam);
}

LRESULT CCustomeView::OnEditColour(HDC dc) {
    ::SetTextColor(dc, kEditText);
    ::SetBkColor(dc, kEditBackground);
    // Returning the stock null brush means no brush fills the control's background.
    return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
}

// For example, with appendFolder true, D:\Apps gets a backslash and kProductSubfolder added, while
// a path that already contains the subfolder only loses its trailing backslash. With appendFolder
// false the path is kept as it is. A path failing either check, or any result longer than
// kMaxInstallFolderLength, gives an empty string.
std::wstring CCustomeView::ResolveFolder(const std::wstring& path, bool appendFolder) const {
    if (!IsValidFolderPath(path) || !HasPlainFolderNames(path)) return {};
    std::wstring folder = path;
    if (appendFolder) {
        folder =
            ContainsProductSubfolder(path) ? WithoutTrailingBackslash(path) : AddBackslash(path) + kProductSubfolder;
    }
    if (folder.size() > kMaxInstallFolderLength) return {};
    return folder;
}

void CCustomeView::SetInstallPath(const std::wstring& folder) {
    // The main window clears the flag for one call only, also when that call
    // meets the folder already shown: a later browse must still get the
    // product's subfolder, or the product lands in the chosen folder's root.
    const bool appendFolder = std::exchange(appendFolder_, true);
    // Passing the shown folder again is ignored, but the flag is consumed all the same. An empty
    // folder before any was accepted matches the empty installPath_ and is ignored too.
    if (folder == installPath_) return;
    const std::wstring resolved = ResolveFolder(folder, appendFolder);
    // A refused folder changes nothing but the edit box text.
    if (resolved.empty()) {
        ::SetWindowTextW(edit_->Control(), installPath_.c_str());
        return;
    }
    // Without package information, the size needed counts as zero.
    const int64_t required = pkgInfo_ != nullptr ? pkgInfo_->GetInstallationSize() : 0;
    const uint64_t available = GetFreeSpace(folder);
    // The unsigned free space is capped at INT64_MAX so that the signed comparison below never
    // sees a negative value.
    const int64_t freeBytes =
        available > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(available);
    // The test is strictly less: with 500 MB needed and exactly 500 MB free, the space counts as
    // too little.
    enoughSpace_ = required < freeBytes;
    installPath_ = resolved;
    required_->text = FormatSize(required);
    free_->text = FormatSize(freeBytes);
    ::SetWindowTextW(edit_->Control(), installPath_.c_str());
    // RefreshSpace moves the button and the warning to the new enoughSpace_, and then the page is
    // repainted.
    RefreshSpace();
    Invalidate();
}

// Without enough space, the install button gets no hover or press rule and stays disabled, and
// RefreshSpace at the end reapplies that whatever the rules did. The result is true when something
// must be repainted.
bool CCustomeView::UpdateWidgetStates(int32_t index, UINT message) {
    const IBaseResource* pointed = WidgetAt(index);
    bool changed = ApplyButtonRule(*back_, pointed == back_, message);
    changed |= ApplyButtonRule(*browse_, pointed == browse_, message);
    if (enoughSpace_) changed |= ApplyButtonRule(*install_, pointed == install_, message);
    if (message == WM_PKG_CLICK && pointed == joinBox_) {
        // The box flips between 1 and 0 on the page's click message.
        joinBox_->selected = joinBox_->selected == 1 ? 0 : 1;
        changed = true;
    }
    changed |= RefreshSpace();
    return changed;
}

// The install button and the warning follow the free space of the folder's
// drive; true when either changed.
bool CCustomeView::RefreshSpace() {
    // With enough space, a disabled button becomes normal while a hover or pressed state is kept.
    // Without enough space, the button is disabled.
    const int32_t installState =
        enoughSpace_ ? (install_->state == kStateDisabled ? kStateNormal : install_->state) : kStateDisabled;
    // The warning must end up as !enoughSpace_, so its visibility equalling enoughSpace_ means it
    // is about to change.
    const bool changed = install_->state != installState || warning_->visible == enoughSpace_;
    install_->state = installState;
    warning_->visible = !enoughSpace_;
    return changed;
}

void CCustomeView::OnClick(int32_t index, LPARAM) {
    switch (WidgetAt(index)->id) {
        // Leaving the page hides the native edit box first. The page request is posted, so the
        // switch happens after this click has been handled.
        case kBackId:
            ::ShowWindow(edit_->Control(), SW_HIDE);
            ::PostMessageW(Hwnd(), WM_PKG_GOTO_PAGE, kPageFirst, 0);
            break;
        case kBrowseId:
            Browse();
            break;
        case kInstallId:
            // Both reports are sent before the request for the progress page.
            ReportConfirmInstall(logger_, catalogue::value::kStartInstall);
            WriteClick(logger_, catalogue::page::kCustomInstall, catalogue::action::kCustomStartInstall);
            ::ShowWindow(edit_->Control(), SW_HIDE);
            ::PostMessageW(Hwnd(), WM_PKG_GOTO_PAGE, kPageProgress, 0);
            break;
        case kJoinPlanId:
            // The box flips afterwards, in the state rule: the plan follows the new tick.
            joinPlan_ = joinBox_->selected == 0;
            break;
        default:
            break;
    }
}

void CCustomeView::Browse() {
    std::wstring folder;
    switch (BrowseForFolder(folder)) {
        case Browsed::kFolder:
            SetInstallPath(folder);
            break;
        // SHGetPathFromIDListW fails when the chosen item is not a file-system folder, which ends
        // up here.
        case Browsed::kNotAFolder:
            ::MessageBoxW(Hwnd(), L"请选择正确的安装路径！", L"路径选择错误", MB_OK);
            break;
        case Browsed::kCancelled:
            break;
    }
}

// This is virtual so a derived class can replace the system browser. It fills folder only when it
// returns kFolder.
CCustomeView::Browsed CCustomeView::BrowseForFolder(std::wstring& folder) {
    // Declared before chosen, so the item list is freed while COM is still initialised on this
    // thread.
    ComApartment com;
    BROWSEINFOW info{};
    info.hwndOwner = Hwnd();
    info.lpszTitle = kBrowseTitle;
    info.ulFlags = BIF_NEWDIALOGSTYLE;
    std::unique_ptr<ITEMIDLIST, PidlFree> chosen(::SHBrowseForFolderW(&info));
    if (!chosen) return Browsed::kCancelled;
    // The buffer starts full of nulls and is cut at the first null after the shell has written the
    // path.
    std::wstring path(kBrowsePathChars, L'\0');
    if (!::SHGetPathFromIDListW(chosen.get(), path.data())) {
        return Browsed::kNotAFolder;
    }
    path.resize(path.find(L'\0'));
    folder = path;
    return Browsed::kFolder;
}
