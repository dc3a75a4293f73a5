// A view built from every widget type, the way pages build theirs, shown in a
// window of the window base. It counts paints, window moves and clicks so
// that tests can check the shared mouse pattern.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "ui/BaseView.h"
#include "ui/BaseWindow.h"
#include "ui/ButtonResource.h"
#include "ui/CheckboxResource.h"
#include "ui/EditResource.h"
#include "ui/ImageResource.h"
#include "ui/LayoutResource.h"
#include "ui/ProgressResource.h"
#include "ui/ResourceManager.h"
#include "ui/SpacerResource.h"
#include "ui/TextResource.h"

namespace uitest {

// Ids the tests look widgets up by. kRowId is given to all three row layouts (title row, body and
// button row), so only the leaf widgets and the root have ids of their own.
enum TestIds : int32_t {
    kRootId = 100,
    kBackgroundId = 0,
    kLogoId = 1,
    kCloseId = 2,
    kTitleId = 3,
    kAgreeId = 6,
    kInstallId = 7,
    kLaterId = 8,
    kBannerId = 9,
    kRowId = 20,
};

// A view whose WM_PAINT goes to the layered or the opaque painter, chosen once at construction.
// Other messages go first to the base's shared handling, then to the default window procedure. The
// public counters record what the base asked of it.
class CTestView : public IBaseView {
public:
    CTestView(HWND window, IResourceMgr* skin, bool layered) : IBaseView(window, skin), layered_(layered) {}

    // Tests build surfaces of their own too, and choose the keys' widgets.
    using IBaseView::AddWidget;
    using IBaseView::keyRules;

    // WM_PAINT is counted before painting, so paints counts every paint message whether or not the
    // painter succeeds.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT) {
            ++paints;
            return layered_ ? PaintLayered() : PaintOpaque(message, wParam, lParam);
        }
        LRESULT result = 0;
        // The base's result is used only when HandleSharedMessage claims the message; otherwise
        // the default window procedure answers.
        if (HandleSharedMessage(message, wParam, lParam, result)) return result;
        return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
    }

    int paints = 0;
    // Raised by the StartWindowMove override below in place of a real move.
    int moves = 0;
    // Ids of the clicked widgets in the order OnClick reported them, mapped from the base's widget
    // index.
    std::vector<int32_t> clickedIds;

    // Set by Build to widgets that AddWidget took ownership of; null until Build has run.
    CButtonResource* install = nullptr;
    CButtonResource* later = nullptr;
    CTextResource* title = nullptr;
    CProgressResource* progress = nullptr;
    CEditResource* edit = nullptr;

    // The surface: a title row (logo, close button), a heading, the edit box,
    // a check box, a banner, the progress bar and a row of two buttons.
    void Build() {
        // A first argument of 1 stacks children top to bottom, as the layout test in
        // Widgets_test.cpp shows; the second is the layout's id.
        auto* root = AddWidget(std::make_unique<CLayoutResource>(1, kRootId));
        WidgetStyleSet backgroundStyle;
        // Colours are ARGB with alpha in the top byte: an opaque white fill with a faint, mostly
        // transparent white border.
        backgroundStyle[kStateNormal].fillColor = 0xFFFFFFFF;
        backgroundStyle[kStateNormal].borderWidth = 1;
        backgroundStyle[kStateNormal].borderColor = 0x26FFFFFF;
        auto* background =
            AddWidget(std::make_unique<CImageResource>(kBackgroundId, &backgroundStyle, kTypeBackground));
        // Picture yields null when the view has no resource manager, so a skinless view builds the
        // same tree without images.
        background->SetImage(Picture(L"main_bg.png"));
        // Set as the background rather than added as a child: the layout test shows the background
        // taking the whole rectangle, margins included.
        root->SetBackground(background);

        auto* titleRow = AddWidget(std::make_unique<CLayoutResource>(2, kRowId));
        titleRow->geometry.marginLeft = 16;
        titleRow->geometry.marginTop = 8;
        titleRow->geometry.marginRight = 8;
        titleRow->geometry.marginBottom = 4;
        auto* logo = AddWidget(std::make_unique<CImageResource>(kLogoId, nullptr, kTypeImage));
        logo->SetImage(Picture(L"logo.png"));
        auto* gap = AddWidget(std::make_unique<CSpacerResource>());
        WidgetStyleSet closeStyle;
        // A border with zero alpha in every state, so only the state pictures show.
        for (WidgetStyle& s : closeStyle)
            s.borderColor = 0x00FFFFFF;
        auto* close = AddWidget(std::make_unique<CButtonResource>(kCloseId, L"", &closeStyle));
        // An aspect ratio of 1 narrows the button to a centred square inside whatever its share
        // gives it, e.g. 40 by 20 becomes 10..30 across.
        close->aspectRatio = 1.0;
        close->SetStateImage(kStateNormal, Picture(L"global_btn_close_normal.png"));
        close->SetStateImage(kStateHover, Picture(L"global_btn_close_hover.png"));
        close->SetStateImage(kStatePressed, Picture(L"global_btn_close_hover.png"));
        // The second argument is the child's share of the layout's length; the close button's
        // small share is squared off by its aspect ratio.
        titleRow->AddChild(logo, 15);
        titleRow->AddChild(gap, 40);
        titleRow->AddChild(close, 2);

        auto* body = AddWidget(std::make_unique<CLayoutResource>(1, kRowId));
        body->geometry.marginLeft = 40;
        body->geometry.marginRight = 40;
        body->geometry.spacing = 8;
        WidgetStyleSet titleStyle;
        titleStyle[kStateNormal].fontSize = 20;
        titleStyle[kStateNormal].bold = true;
        titleStyle[kStateNormal].textColor = 0xD9171C1B;
        titleStyle[kStateNormal].hAlign = kAlignCentre;
        title = AddWidget(std::make_unique<CTextResource>(kTitleId, &titleStyle, L"欢迎使用 Tarvel 安装程序"));

        WidgetStyleSet editStyle;
        for (WidgetStyle& s : editStyle) {
            s.fillColor = 0xFFFFFFFF;
            s.borderWidth = 1;
            s.borderColor = 0xFFD5DBD8;
            s.fontSize = 14;
        }
        // A negative outset pulls the placed rectangle in on both sides: -1 trims one row off its
        // top and one off its bottom.
        edit = AddWidget(std::make_unique<CEditResource>(&editStyle, Hwnd()));
        edit->outsetY = -1;

        // Only the first three state slots are recoloured; the fourth keeps the checkbox default.
        WidgetStyleSet agreeStyle = CCheckboxResource::DefaultStyles();
        const uint32_t agreeColours[] = {0xFF69746E, 0xFF00CB87, 0xFF00A26B};
        for (int i = 0; i < 3; ++i) {
            agreeStyle[i].textColor = agreeColours[i];
            agreeStyle[i].fontSize = 14;
        }
        // The checkbox is not kept in a member; Build finds it again by kAgreeId when adding it to
        // the body.
        AddWidget(std::make_unique<CCheckboxResource>(kAgreeId, &agreeStyle, L"我已阅读并同意用户协议",
                                                      Picture(L"main_checkbox_select.png"),
                                                      Picture(L"main_checkbox_deselect.png")));

        auto* banner = AddWidget(std::make_unique<CImageResource>(kBannerId, nullptr, kTypeImage));
        banner->SetImage(Picture(L"install_banner.png"));
        // The banner keeps a width of twice its height inside the 110 share it gets in the body.
        banner->aspectRatio = 2.0;

        WidgetStyleSet progressStyle;
        progressStyle[kStateNormal].textColor = 0xFF00CB87;
        progressStyle[kStateNormal].fillColor = 0xFFE6EBE8;
        progressStyle[kStateNormal].cornerRadius = 100;
        progress = AddWidget(std::make_unique<CProgressResource>(&progressStyle));
        // A bar starts 60 percent filled; the bar's filled width is that share of its own width,
        // as 33 percent of 300 gives 99 in the progress test.
        progress->SetPercent(60);

        auto* buttons = AddWidget(std::make_unique<CLayoutResource>(2, kRowId));
        buttons->geometry.spacing = 12;
        auto* lead = AddWidget(std::make_unique<CSpacerResource>());
        WidgetStyleSet installStyle = CButtonResource::DefaultStyles();
        // One fill per state slot 0 to 3; the last one is the grey used for the disabled state.
        const uint32_t greens[] = {0xFF00CB87, 0xFF25E887, 0xFF00A26B, 0xFFD8D8D8};
        for (int i = 0; i < 4; ++i) {
            installStyle[i].fillColor = greens[i];
            installStyle[i].cornerRadius = 10;
            installStyle[i].fontSize = 15;
        }
        install = AddWidget(std::make_unique<CButtonResource>(kInstallId, L"立即安装", &installStyle));
        // Copies install's radius and font size, then turns the fill transparent and the caption
        // into underlined grey text.
        WidgetStyleSet laterStyle = installStyle;
        for (WidgetStyle& s : laterStyle) {
            s.underline = true;
            s.fillColor = 0x00FFFFFF;
            s.textColor = 0xFF69746E;
        }
        later = AddWidget(std::make_unique<CButtonResource>(kLaterId, L"稍后安装", &laterStyle));
        later->state = kStateDisabled;
        // Of the row's 8 shares, the leading spacer takes 2, pushing the two buttons (3 each) to
        // the right.
        buttons->AddChild(lead, 2);
        buttons->AddChild(install, 3);
        buttons->AddChild(later, 3);

        body->AddChild(title, 30);
        body->AddChild(edit, 26);
        body->AddChild(FindById(kAgreeId), 18);
        body->AddChild(banner, 110);
        body->AddChild(progress, 6);
        body->AddChild(buttons, 36);

        root->AddChild(titleRow, 44);
        root->AddChild(body, 300);
        root->AddChild(AddWidget(std::make_unique<CSpacerResource>()), 20);

        // If the client area is too small for the tree, SetRect reports it and leaves the children
        // at their earlier rectangles.
        RECT client{};
        ::GetClientRect(Hwnd(), &client);
        root->SetRect(client.left, client.top, client.right, client.bottom);
    }

protected:
    // Counts only and does not call the base, so tests can press the title area without moving the
    // window.
    void StartWindowMove() override { ++moves; }
    void OnClick(int32_t index, LPARAM) override { clickedIds.push_back(WidgetAt(index)->id); }

private:
    CSkinImage* Picture(const wchar_t* name) {
        return ResourceMgr() != nullptr ? ResourceMgr()->GetImage(name) : nullptr;
    }

    bool layered_;
};

// The point at the centre of a widget, packed as a mouse message's lParam.
inline LPARAM CentreOf(const IBaseResource& widget) {
    // The sum is taken in 64 bits so that large coordinates cannot overflow before halving; e.g. a
    // left edge of 10 and a right edge of 30 give 20. MAKELPARAM keeps the low 16 bits of each.
    const int32_t x = static_cast<int32_t>((int64_t{widget.rect.left} + widget.rect.right) / 2);
    const int32_t y = static_cast<int32_t>((int64_t{widget.rect.top} + widget.rect.bottom) / 2);
    return MAKELPARAM(x, y);
}

}  // namespace uitest
