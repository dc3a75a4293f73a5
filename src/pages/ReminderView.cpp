/*
 * Builds and runs a small page with a title bar and close button, an icon with a heading and a
 * message, and open and install buttons. Each click is reported through ReportChoice before its
 * action runs. Open starts the installed product and quits, install sends the flow back to the
 * first page, and close quits. The constructor lays the widgets out once over the client rectangle
 * and reports that the page was shown.
 */
#include "pages/ReminderView.h"

#include <memory>

#include "core/ProcessFlags.h"
#include "pages/PageKit.h"
#include "report/EventCatalogue.h"
#include "ui/ImageResource.h"
#include "ui/PkgMessages.h"
#include "ui/ResourceManager.h"
#include "ui/SpacerResource.h"
#include "ui/TextResource.h"

namespace {

constexpr uint32_t kFontSize = 14;
// 38 x 15 in the design.
constexpr double kChoiceAspect = 38.0 / 15.0;

// Unlike the shared TextStyles, this sets only the normal state, centred vertically unless told
// otherwise.
WidgetStyleSet TextStyles(uint32_t colour, int32_t vAlign = kAlignCentre) {
    WidgetStyleSet styles;
    styles[kStateNormal].textColor = colour;
    styles[kStateNormal].fontSize = kFontSize;
    styles[kStateNormal].vAlign = vAlign;
    return styles;
}

// Only the normal state is set; it is used for backgrounds that do not change with the mouse.
WidgetStyleSet BoxStyles(uint32_t fill, int32_t borderWidth, uint32_t border) {
    WidgetStyleSet styles;
    styles[kStateNormal].fillColor = fill;
    styles[kStateNormal].borderWidth = borderWidth;
    styles[kStateNormal].borderColor = border;
    return styles;
}

struct ChoiceLook {
    uint32_t text;
    uint32_t fill;
};

// Normal, hover and pressed; the disabled state keeps a new style's defaults.
WidgetStyleSet ChoiceStyles(const ChoiceLook (&looks)[3], int32_t borderWidth, uint32_t border) {
    WidgetStyleSet styles;
    for (int32_t state = kStateNormal; state <= kStatePressed; ++state) {
        WidgetStyle& s = styles[state];
        // looks[state] needs kStateNormal through kStatePressed to be the array indices 0, 1 and
        // 2.
        s.textColor = looks[state].text;
        s.fillColor = looks[state].fill;
        s.borderWidth = borderWidth;
        s.borderColor = border;
        s.cornerRadius = 2;
        s.fontSize = kFontSize;
        s.hAlign = kAlignCentre;
    }
    return styles;
}

}  // namespace

CReminderView::CReminderView(HWND mainWindow, IResourceMgr* skin, ILoggerServer* logger)
    : IBaseView(mainWindow, skin), logger_(logger) {
    // Only buttons take clicks, and no widget reacts to a press alone.
    mouseRules.pressableTypes = 0;
    mouseRules.clickableTypes = TypeBit(kTypeButton);
    // Enter takes the button drawn as the one to press.
    keyRules.mainId = kInstallId;
    // Escape acts as the close button.
    keyRules.escapeId = kCloseId;
    Build();
    // The page is reported as shown once, at construction.
    ReportShown();
}

void CReminderView::Build() {
    auto* root = AddWidget(MakeLayout(kLayoutVertical, kLayoutId));
    const WidgetStyleSet backgroundStyles = BoxStyles(0xFFFFFFFF, 1, 0x26FFFFFF);
    root->SetBackground(AddWidget(std::make_unique<CImageResource>(kBackgroundId, &backgroundStyles, kTypeBackground)));
    BuildTitleBar(*root);
    BuildBody(*root);
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    root->SetRect(client.left, client.top, client.right, client.bottom);
}

void CReminderView::BuildTitleBar(CLayoutResource& root) {
    // The title bar has margins of 10 on the left and right and 5 on the top and bottom.
    auto* bar = AddWidget(MakeLayout(kLayoutHorizontal, kLayoutId, 10, 5, 10, 5));
    const WidgetStyleSet barStyles = BoxStyles(0x66F7FDFD, 1, 0x00FFFFFF);
    auto* barBackground = AddWidget(std::make_unique<CImageResource>(kBackgroundId, &barStyles, kTypeBackground));
    barBackground->outsetX = -1;
    barBackground->outsetY = -2;
    bar->SetBackground(barBackground);
    WidgetStyleSet titleStyles = TextStyles(0xFF75807A);
    titleStyles[kStateNormal].fillColor = 0x00FFFFFF;
    // Weights of 27 and 1 give the square close button one twenty-eighth of the bar's width.
    bar->AddChild(AddWidget(std::make_unique<CTextResource>(kTextId, &titleStyles, L"Tarvel")), 27);
    bar->AddChild(AddWidget(MakeCloseButton(kCloseId, ResourceMgr())), 1);
    // The title bar gets weight 3 against the body's 17 in the root.
    root.AddChild(bar, 3);
}

void CReminderView::BuildBody(CLayoutResource& root) {
    auto* body = AddWidget(MakeLayout(kLayoutVertical, kLayoutId, 24, 16, 24, 16));
    auto* message = AddWidget(MakeLayout(kLayoutVertical, kLayoutId));

    auto* headingRow = AddWidget(MakeLayout(kLayoutHorizontal, kLayoutId));
    auto* icon = AddWidget(std::make_unique<CImageResource>(kIconId, nullptr, kTypeImage));
    // Without a skin, the icon has no picture.
    if (ResourceMgr() != nullptr) icon->SetImage(ResourceMgr()->GetImage(L"inquire_icon.png"));
    headingRow->AddChild(icon, 30);
    headingRow->AddChild(AddWidget(std::make_unique<CSpacerResource>()), 16);
    const WidgetStyleSet headingStyles = TextStyles(0xD9171C1B);
    headingRow->AddChild(AddWidget(std::make_unique<CTextResource>(kTextId, &headingStyles, L"您已安装最新版本")), 300);
    message->AddChild(headingRow, 40);

    // The two spacers keep the text under the heading, clear of the icon.
    auto* textRow = AddWidget(MakeLayout(kLayoutHorizontal, kLayoutId));
    // These weights match the icon's 30 and the spacer's 16 in the heading row, so the text in
    // both rows starts at the same offset.
    textRow->AddChild(AddWidget(std::make_unique<CSpacerResource>()), 30);
    textRow->AddChild(AddWidget(std::make_unique<CSpacerResource>()), 16);
    const WidgetStyleSet textStyles = TextStyles(0xA6171C1B, kAlignNear);
    textRow->AddChild(AddWidget(std::make_unique<CTextResource>(kTextId, &textStyles,
                                                                L"点击“打开”运行软件，或点击“安装”重新安装软件。")),
                      300);
    message->AddChild(textRow, 60);
    body->AddChild(message, 5);

    auto* buttonRow = AddWidget(MakeLayout(kLayoutHorizontal, kLayoutId));
    buttonRow->AddChild(AddWidget(std::make_unique<CSpacerResource>()), 15);
    // Each look pairs a text colour with a fill colour, in normal, hover and pressed order.
    const ChoiceLook openLooks[3] = {{0xFF75807A, 0xFFF8F9F9}, {0xFF00CB87, 0xFFF8F9F9}, {0xFFF8F9F9, 0xFFE8FFF4}};
    const WidgetStyleSet openStyles = ChoiceStyles(openLooks, 1, 0xFFF8F9F9);
    auto* open = AddWidget(std::make_unique<CButtonResource>(kOpenId, L"打开", &openStyles));
    open->aspectRatio = kChoiceAspect;
    buttonRow->AddChild(open, 6);
    buttonRow->AddChild(AddWidget(std::make_unique<CSpacerResource>()), 1);
    const ChoiceLook installLooks[3] = {{0xFFFFFFFF, 0xFF25E887}, {0xFFFFFFFF, 0xFF00CB87}, {0xFF25E887, 0xFF00CB87}};
    // The install button has no border width, and its border colour is the one a default style
    // carries.
    const WidgetStyleSet installStyles = ChoiceStyles(installLooks, 0, WidgetStyle().borderColor);
    auto* install = AddWidget(std::make_unique<CButtonResource>(kInstallId, L"安装", &installStyles));
    install->aspectRatio = kChoiceAspect;
    buttonRow->AddChild(install, 6);
    body->AddChild(buttonRow, 2);
    root.AddChild(body, 17);
}

LRESULT CReminderView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) return PaintOpaque(message, wParam, lParam);
    // The window's default handling destroys it: without the quit message the
    // installer would go on running with no window at all.
    if (message == WM_CLOSE) {
        ::PostQuitMessage(0);
        return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
    }
    LRESULT result = 0;
    if (HandleSharedMessage(message, wParam, lParam, result)) return result;
    return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
}

void CReminderView::OnClick(int32_t index, LPARAM) {
    // The clicked widget's id selects the action; any other id does nothing.
    switch (WidgetAt(index)->id) {
        case kOpenId:
            ReportChoice(catalogue::value::kOpenSoftware);
            // Show command 0 here, where the finished page uses SW_SHOWNORMAL.
            StartInstalledProduct(installedExePath_, SW_HIDE);
            ::ShowWindow(Hwnd(), SW_HIDE);
            ::PostQuitMessage(0);
            break;
        case kInstallId:
            ReportChoice(catalogue::value::kDirectInstall);
            ::PostMessageW(Hwnd(), WM_PKG_GOTO_PAGE, kPageFirst, 0);
            Invalidate();
            break;
        case kCloseId:
            ReportChoice(catalogue::value::kClose);
            ::ShowWindow(Hwnd(), SW_HIDE);
            ::PostQuitMessage(0);
            break;
        default:
            break;
    }
}

void CReminderView::ReportChoice(const char* choice) {
    // Without a logger the choice goes unreported, but the click's action still runs.
    if (logger_ == nullptr) return;
    // Properties are cleared before each event, so nothing set for an earlier event is sent along.
    logger_->ClearProperties();
    logger_->SetStringProperty(catalogue::prop::kEventName, choice);
    logger_->SendEvent(catalogue::event::kReInstallOpera);
}

void CReminderView::ReportShown() {
    if (logger_ == nullptr) return;
    logger_->ClearProperties();
    // The reinstall flag comes from the process-wide flags.
    logger_->SetBoolProperty(catalogue::prop::kIsReinstall, GetProcessFlags().reinstall);
    logger_->SetStringProperty(catalogue::prop::kWindowsName, catalogue::value::kOverwriteInstall);
    logger_->SendEvent(catalogue::event::kInstallPage);
}
