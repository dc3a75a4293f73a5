/*
 * Builds the finished page as a tree of layouts and widgets over the main window's client area,
 * paints it opaque, and lets only its buttons react to the mouse. Every message except WM_PAINT
 * and WM_CLOSE goes to the shared handler, which reaches OnClick on a button click. Both buttons,
 * and closing the window, end the installer with a quit message. Before that, the start button
 * reports and launches the product from the path set by SetProductPath, and the close button
 * reports only.
 */
#include "pages/FinishedView.h"

#include <memory>

#include "pages/PageKit.h"
#include "pages/PageStyles.h"
#include "report/EventCatalogue.h"
#include "ui/ImageResource.h"
#include "ui/ResourceManager.h"
#include "ui/SpacerResource.h"
#include "ui/TextResource.h"

namespace {

// Sets only the normal state; the other states keep their defaults.
WidgetStyleSet CentredText(uint32_t colour, uint32_t fontSize) {
    WidgetStyleSet styles;
    styles[kStateNormal].textColor = colour;
    styles[kStateNormal].fontSize = fontSize;
    styles[kStateNormal].hAlign = kAlignCentre;
    return styles;
}

}  // namespace

CFinishedView::CFinishedView(HWND mainWindow, IResourceMgr* skin, ILoggerServer* logger)
    : IBaseView(mainWindow, skin), logger_(logger) {
    // Backgrounds, images, texts and spacers ignore the mouse, nothing reacts to a press alone,
    // and only buttons take clicks, so OnClick is reached only with a button's index.
    mouseRules.inertTypes = TypeBit(kTypeBackground) | TypeBit(kTypeImage) | TypeBit(kTypeText) | TypeBit(kTypeSpacer);
    mouseRules.pressableTypes = 0;
    mouseRules.clickableTypes = TypeBit(kTypeButton);
    // The key rules route the main and escape keys to the start and close buttons.
    keyRules.mainId = kStartId;
    keyRules.escapeId = kCloseId;
    Build();
}

void CFinishedView::Build() {
    IResourceMgr* skin = ResourceMgr();
    auto* root = AddWidget(MakeLayout(kLayoutVertical, kLayoutId, 20, 24, 20, 24));
    WidgetStyleSet backgroundStyles;
    backgroundStyles[kStateNormal].fillColor = 0xFFFFFFFF;
    backgroundStyles[kStateNormal].borderWidth = 1;
    backgroundStyles[kStateNormal].borderColor = 0x26FFFFFF;
    auto* background = AddWidget(std::make_unique<CImageResource>(kBackgroundId, &backgroundStyles, kTypeBackground));
    // Without a skin the page is still built, and the image is just left unset.
    if (skin != nullptr) background->SetImage(skin->GetImage(L"main_bg.png"));
    root->SetBackground(background);

    auto* topBar = AddWidget(MakeLayout(kLayoutHorizontal, kLayoutId));
    // The spacer placed before the close button pushes that button to the right end of the top
    // bar.
    topBar->AddChild(AddWidget(std::make_unique<CSpacerResource>()), 27);
    topBar->AddChild(AddWidget(MakeCloseButton(kCloseId, skin)), 1);
    root->AddChild(topBar, 4);
    root->AddChild(AddWidget(std::make_unique<CSpacerResource>()), 3);

    auto* brand = AddWidget(MakeLayout(kLayoutVertical, kLayoutId));
    auto* logo = AddWidget(std::make_unique<CImageResource>(kLogoId, nullptr, kTypeImage));
    if (skin != nullptr) logo->SetImage(skin->GetImage(L"logo.png"));
    brand->AddChild(logo, 15);
    const WidgetStyleSet welcomeStyles = CentredText(0xFF171C1B, 24);
    brand->AddChild(AddWidget(std::make_unique<CTextResource>(kTextId, &welcomeStyles, L"欢迎使用Tarvel")), 4);
    root->AddChild(brand, 42);
    // The slogan belongs to the brand block but is created after the root's
    // spacer below it, so it follows that spacer in paint and hit-test order.
    root->AddChild(AddWidget(std::make_unique<CSpacerResource>()), 2);
    const WidgetStyleSet sloganStyles = CentredText(0xA6171C1B, 16);
    brand->AddChild(AddWidget(std::make_unique<CTextResource>(kTextId, &sloganStyles, L"用Tarvel录屏，像截图一样简单")),
                    4);
    root->AddChild(AddWidget(std::make_unique<CSpacerResource>()), 6);

    auto* buttonRow = AddWidget(MakeLayout(kLayoutHorizontal, kLayoutId));
    // The two equal spacers, 25 on each side of the button's 21, keep the start button centred in
    // its row.
    buttonRow->AddChild(AddWidget(std::make_unique<CSpacerResource>()), 25);
    const WidgetStyleSet startStyles = InstallButtonStyles();
    auto* start = AddWidget(std::make_unique<CButtonResource>(kStartId, L"立即体验", &startStyles));
    start->aspectRatio = 3.5;
    buttonRow->AddChild(start, 21);
    buttonRow->AddChild(AddWidget(std::make_unique<CSpacerResource>()), 25);
    root->AddChild(buttonRow, 24);

    // The layout runs once, after the whole tree is added, over the window's current client
    // rectangle.
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    root->SetRect(client.left, client.top, client.right, client.bottom);
}

LRESULT CFinishedView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // This page paints opaque, while the dialogs paint as layered windows.
    if (message == WM_PAINT) return PaintOpaque(message, wParam, lParam);
    if (message == WM_CLOSE) {
        ::PostQuitMessage(0);
        return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
    }
    LRESULT result = 0;
    // The shared handler sets result when it takes the message; otherwise the default procedure
    // answers.
    if (HandleSharedMessage(message, wParam, lParam, result)) return result;
    return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
}

// Whatever was clicked, the installer ends: the page is only left that way.
void CFinishedView::OnClick(int32_t index, LPARAM) {
    const int32_t id = WidgetAt(index)->id;
    if (id == kCloseId) {
        Report(catalogue::event::kCloseStartPage, catalogue::action::kFinishedClose);
    } else if (id == kStartId) {
        Report(catalogue::event::kImmediateUse, catalogue::action::kFinishedStart);
        // Launches from the path set when the page was entered.
        StartInstalledProduct(productPath_, SW_SHOWNORMAL);
    }
    ::ShowWindow(Hwnd(), SW_HIDE);
    ::PostQuitMessage(0);
}

// Does nothing without a logger. Clearing the properties first keeps values from any earlier event
// out of this one; the click record is then filed under the finished page.
void CFinishedView::Report(const char* eventName, const char* action) {
    if (logger_ == nullptr) return;
    logger_->ClearProperties();
    logger_->SendEvent(eventName);
    logger_->WriteClickRecord(catalogue::page::kFinished, action, catalogue::kNoExtra);
}
