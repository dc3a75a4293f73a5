/*
 * Shows the installer's first page. The constructor builds its widget tree once, and the page then
 * paints, routes window messages, and turns clicks into log events and page changes. The agreement
 * box gates the install button and the custom-install link. install_ is live only when agreed_ and
 * installEnabled_ are both true, customLink_ whenever agreed_ is. UpdateWidgetStates runs the
 * hover and press rule for those two only while they are live. Both the close button and WM_CLOSE
 * go through cancel_, and page changes are posted to the page's own window as WM_PKG_GOTO_PAGE.
 */
#include "pages/BeginView.h"

#include <memory>

#include "EndpointConfig.h"
#include "pages/DialogWindows.h"
#include "pages/PageEvents.h"
#include "pages/PageKit.h"
#include "pages/PageStyles.h"
#include "pages/WebAddress.h"
#include "report/EventCatalogue.h"
#include "sys/ShellDispatch.h"
#include "sys/TextEncoding.h"
#include "ui/ButtonResource.h"
#include "ui/CheckboxResource.h"
#include "ui/ImageResource.h"
#include "ui/LayoutResource.h"
#include "ui/PkgMessages.h"
#include "ui/ResourceManager.h"
#include "ui/SpacerResource.h"
#include "ui/TextResource.h"

namespace {

// OnClick switches on these ids. Every layout gets kLayoutId, and two text widgets share kTitleId;
// none of those is switched on.
enum BeginIds : int32_t {
    kBackgroundId = 0,
    kLogoId = 1,
    kCloseId = 2,
    kInstallId = 3,
    kCustomId = 4,
    kAgreementLinkId = 5,
    kAgreementId = 6,
    kHintId = 7,
    kTitleId = 8,
    kLayoutId = 9,
};

constexpr uint32_t kRed = 0xFFFF4D4F;
// Passed to the install button as its aspectRatio.
constexpr double kInstallAspect = 3.5;

}  // namespace

CBeginView::CBeginView(HWND mainWindow, IResourceMgr* skin, ILoggerServer* logger)
    : IBaseView(mainWindow, skin),
      logger_(logger),
      cancel_(*this, skin, logger, {kBeginCancelClass, WarnView::kFromBeginPage, catalogue::value::kInstallNow}) {
    keyRules.mainId = kInstallId;
    keyRules.escapeId = kCloseId;
    // The tree is built before the page is reported as shown.
    Build();
    ReportPageShown(logger_, catalogue::value::kInstallNow);
}

void CBeginView::Build() {
    const auto picture = [this](const wchar_t* name) {
        // Without a resource manager every picture is null, so widgets are built without images.
        return ResourceMgr() != nullptr ? ResourceMgr()->GetImage(name) : nullptr;
    };
    const auto layout = [this](int32_t orientation) {
        // Every layout gets the same kLayoutId.
        return AddWidget(std::make_unique<CLayoutResource>(orientation, kLayoutId));
    };
    const auto spacer = [this] { return AddWidget(std::make_unique<CSpacerResource>()); };

    auto* root = layout(1);
    root->geometry.marginLeft = 20;
    root->geometry.marginTop = 24;
    root->geometry.marginRight = 20;
    root->geometry.marginBottom = 24;
    WidgetStyleSet backgroundStyle;
    backgroundStyle[kStateNormal].fillColor = 0xFFFFFFFF;
    backgroundStyle[kStateNormal].borderWidth = 1;
    backgroundStyle[kStateNormal].borderColor = 0x26FFFFFF;
    auto* background = AddWidget(std::make_unique<CImageResource>(kBackgroundId, &backgroundStyle, kTypeBackground));
    background->SetImage(picture(L"main_bg.png"));
    root->SetBackground(background);

    auto* topBar = layout(2);
    root->AddChild(topBar, 4);
    topBar->AddChild(spacer(), 27);
    // close_ and the other kept pointers are compared with the pointed widget in
    // UpdateWidgetStates.
    close_ = AddWidget(MakeCloseButton(kCloseId, ResourceMgr()));
    topBar->AddChild(close_, 1);
    root->AddChild(spacer(), 3);

    auto* brand = layout(1);
    root->AddChild(brand, 42);
    auto* logo = AddWidget(std::make_unique<CImageResource>(kLogoId, nullptr, kTypeImage));
    logo->SetImage(picture(L"logo.png"));
    brand->AddChild(logo, 15);
    const WidgetStyleSet titleStyle = TextStyles(0xFF171C1B, 24, kAlignCentre);
    brand->AddChild(AddWidget(std::make_unique<CTextResource>(kTitleId, &titleStyle, L"Tarvel")), 4);
    const WidgetStyleSet messageStyle = TextStyles(kRed, 14, kAlignCentre);
    // The message line starts empty.
    root->AddChild(AddWidget(std::make_unique<CTextResource>(kTitleId, &messageStyle, L"")), 6);

    auto* buttonRow = layout(2);
    root->AddChild(buttonRow, 16);
    buttonRow->AddChild(spacer(), 25);
    const WidgetStyleSet installStyle = InstallButtonStyles();
    install_ = AddWidget(std::make_unique<CButtonResource>(kInstallId, L"立即安装", &installStyle));
    install_->aspectRatio = kInstallAspect;
    buttonRow->AddChild(install_, 21);
    buttonRow->AddChild(spacer(), 25);
    root->AddChild(spacer(), 10);

    auto* agreementRow = layout(2);
    agreementRow->geometry.marginTop = 10;
    root->AddChild(agreementRow, 6);
    const WidgetStyleSet optionStyle = OptionStyles();
    agreement_ = AddWidget(std::make_unique<CCheckboxResource>(kAgreementId, &optionStyle, L"我已阅读并同意",
                                                               picture(L"main_checkbox_select.png"),
                                                               picture(L"main_checkbox_deselect.png")));
    agreementRow->AddChild(agreement_, 12);
    const WidgetStyleSet linkStyle = LinkStyles();
    agreementLink_ = AddWidget(std::make_unique<CButtonResource>(kAgreementLinkId, L"用户使用协议", &linkStyle));
    agreementRow->AddChild(agreementLink_, 10);
    const WidgetStyleSet hintStyle = TextStyles(kRed, 12);
    hint_ = AddWidget(std::make_unique<CTextResource>(kHintId, &hintStyle, L"（勾选已阅读用户协议后才能安装）"));
    // Hidden at the start; ToggleAgreement shows it whenever the box is cleared.
    hint_->visible = false;
    agreementRow->AddChild(hint_, 20);
    WidgetStyleSet customStyle = LinkStyles();
    // The copy is changed in every state, so the link loses its underline and keeps its image to
    // the right in each one.
    for (WidgetStyle& s : customStyle) {
        s.underline = false;
        s.hAlign = kAlignFar;
        s.imageOnRight = 1;
    }
    customLink_ = AddWidget(std::make_unique<CButtonResource>(kCustomId, L"自定义安装", &customStyle));
    customLink_->SetStateImage(kStateNormal, picture(L"main_word_custom_normal.png"));
    customLink_->SetStateImage(kStateHover, picture(L"main_word_custom_hover.png"));
    customLink_->SetStateImage(kStatePressed, picture(L"main_word_custom_press.png"));
    // The disabled state reuses the normal image.
    customLink_->SetStateImage(kStateDisabled, picture(L"main_word_custom_normal.png"));
    agreementRow->AddChild(customLink_, 10);

    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    // The root is laid out once over the whole client area.
    root->SetRect(client.left, client.top, client.right, client.bottom);
}

LRESULT CBeginView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Paint and close are handled before the shared messages, and whatever neither takes goes to
    // DefWindowProcW.
    if (message == WM_PAINT) return PaintOpaque(message, wParam, lParam);
    if (message == WM_CLOSE) return cancel_.Close();
    LRESULT result = 0;
    if (HandleSharedMessage(message, wParam, lParam, result)) return result;
    return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
}

// Unlike a literal "enabled means state 0", an untouched agreement box keeps
// the button disabled: installing always needs both.
void CBeginView::SetInstallEnabled(bool enabled) {
    // A repeated value returns early and leaves the state that ToggleAgreement set. For example,
    // true with agreed_ false still gives kStateDisabled.
    if (enabled == installEnabled_) return;
    installEnabled_ = enabled;
    install_->state = enabled && agreed_ ? kStateNormal : kStateDisabled;
}

bool CBeginView::UpdateWidgetStates(int32_t index, UINT message) {
    const IBaseResource* pointed = WidgetAt(index);
    bool changed = ApplyButtonRule(*close_, pointed == close_, message);
    changed |= ApplyButtonRule(*agreementLink_, pointed == agreementLink_, message);
    // Disabled widgets get no hover or press rule, so they cannot look live.
    if (agreed_ && installEnabled_) changed |= ApplyButtonRule(*install_, pointed == install_, message);
    if (agreed_) changed |= ApplyButtonRule(*customLink_, pointed == customLink_, message);
    // The box is toggled here on the click message; OnClick only logs it, so it flips once per
    // click.
    if (message == WM_PKG_CLICK && pointed == agreement_) {
        ToggleAgreement();
        changed = true;
    }
    return changed;
}

void CBeginView::ToggleAgreement() {
    // Flips the box: selected 0 makes agreed_ true and selected 1.
    agreed_ = agreement_->selected == 0;
    agreement_->selected = agreed_ ? 1 : 0;
    hint_->visible = !agreed_;
    const int32_t state = agreed_ ? kStateNormal : kStateDisabled;
    // While installing is not enabled, the button stays disabled whatever the box says.
    if (installEnabled_) install_->state = state;
    customLink_->state = state;
}

void CBeginView::OnClick(int32_t index, LPARAM) {
    namespace action = catalogue::action;
    const char* page = catalogue::page::kBegin;
    switch (WidgetAt(index)->id) {
        case kCloseId:
            WriteClick(logger_, page, action::kBeginClose);
            cancel_.Close();
            break;
        case kInstallId:
            ReportConfirmInstall(logger_, catalogue::value::kInstallNow);
            WriteClick(logger_, page, action::kBeginInstallNow);
            ::PostMessageW(Hwnd(), WM_PKG_GOTO_PAGE, kPageProgress, 0);
            break;
        case kCustomId:
            WriteClick(logger_, page, action::kBeginCustomLink);
            ::PostMessageW(Hwnd(), WM_PKG_GOTO_PAGE, kPageCustomInstall, 0);
            break;
        case kAgreementLinkId:
            WriteClick(logger_, page, action::kBeginAgreementLink);
            OpenAgreement();
            break;
        case kAgreementId:
            WriteClick(logger_, page, action::kBeginAgreementBox);
            break;
        default:
            break;
    }
}

void CBeginView::OpenAgreement() {
    // Without a logger, the machine id is empty.
    const std::string machineId = logger_ != nullptr ? logger_->GetMid() : std::string();
    OpenAddress(Utf8ToWide(AgreementAddress(endpoints::kWebHost, endpoints::kHttpPort, machineId)));
}

// Opens the address unelevated in a normal window.
void CBeginView::OpenAddress(const std::wstring& address) { OpenUnelevated(address, L"", L"", SW_SHOWNORMAL); }
