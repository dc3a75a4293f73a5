// The finished page in a real window: both buttons end the installer with
// their event and click record, the start button starts the installed
// product shown normally, presses on everything but the buttons drag the
// window, and the page as drawn.
#include "pages/FinishedView.h"

#include <gtest/gtest.h>

#include "tests/pages/PageTestHost.h"

namespace {

using pagetest::InstalledProduct;
using pagetest::Pumped;

class FinishedViewTest : public pagetest::PageTest<CFinishedView> {
protected:
    // The page under test is 600 by 400.
    FinishedViewTest() : PageTest(600, 400) {}
};

TEST_F(FinishedViewTest, StartButtonStartsTheProductShownNormallyAndEndsTheInstaller) {
    InstalledProduct product;
    ASSERT_TRUE(product.Copied());
    view().SetProductPath(product.Path());
    ShowAndPaint();

    // The quit flag tells whether the pump saw WM_QUIT, that is, whether the installer's loop was
    // ended.
    const Pumped pumped = ClickOn(Widget(CFinishedView::kStartId));
    EXPECT_TRUE(pumped.quit);
    EXPECT_FALSE(::IsWindowVisible(Window()));
    ASSERT_EQ(logger_.events.size(), 1u);
    EXPECT_EQ(logger_.events[0].name, "pImmediateUse");
    EXPECT_TRUE(logger_.events[0].texts.empty() && logger_.events[0].bools.empty());
    // The click record follows the event.
    ASSERT_EQ(logger_.clicks.size(), 1u);
    EXPECT_EQ(logger_.clicks[0].page, "0004");
    EXPECT_EQ(logger_.clicks[0].action, "0002");
    EXPECT_EQ(logger_.clicks[0].extra, "");
    // One event was already recorded when the click was written, so the event came first.
    EXPECT_EQ(logger_.clicks[0].eventsBefore, 1u);

    const std::wstring started = product.WaitForStart();
    ASSERT_FALSE(started.empty()) << "the product was not started";
    // The first line is the show command the product received, SW_SHOWNORMAL being 1, then its
    // command line with the path in quotes.
    EXPECT_EQ(started, L"1\n\"" + product.Path() + L"\"");  // SW_SHOWNORMAL
}

// Enter is the start button, Escape the close button; both end the installer.
TEST_F(FinishedViewTest, EnterStartsAndEscapeCloses) {
    // Each pass shows the page again because the previous key ended it, and clears the events so
    // each key's single event is checked alone.
    for (const auto& [key, eventName] : {std::pair<WPARAM, const char*>{VK_RETURN, "pImmediateUse"},
                                         std::pair<WPARAM, const char*>{VK_ESCAPE, "pCloseStartPage"}}) {
        logger_.events.clear();
        ShowAndPaint();
        EXPECT_TRUE(Key(key).quit) << eventName;
        ASSERT_EQ(logger_.events.size(), 1u) << eventName;
        EXPECT_EQ(logger_.events[0].name, eventName);
    }
}

TEST_F(FinishedViewTest, CloseButtonReportsAndEndsTheInstallerWithoutStartingTheProduct) {
    InstalledProduct product;
    ASSERT_TRUE(product.Copied());
    view().SetProductPath(product.Path());
    ShowAndPaint();

    EXPECT_TRUE(ClickOn(Widget(CFinishedView::kCloseId)).quit);
    EXPECT_FALSE(::IsWindowVisible(Window()));
    ASSERT_EQ(logger_.events.size(), 1u);
    EXPECT_EQ(logger_.events[0].name, "pCloseStartPage");
    ASSERT_EQ(logger_.clicks.size(), 1u);
    EXPECT_EQ(logger_.clicks[0].action, "0001");
    EXPECT_EQ(logger_.clicks[0].eventsBefore, 1u);
    // Waits only briefly: nothing should start at all.
    EXPECT_TRUE(product.WaitForStart(1000).empty());
}

TEST_F(FinishedViewTest, CloseMessageEndsTheInstallerSilently) {
    ShowAndPaint();
    // Unlike the close button, a WM_CLOSE message destroys the window and quits with no event and
    // no click record.
    Send(WM_CLOSE, 0);
    EXPECT_TRUE(pagetest::Pump().quit);
    EXPECT_FALSE(::IsWindow(Window()));
    EXPECT_TRUE(logger_.events.empty());
    EXPECT_TRUE(logger_.clicks.empty());
}

// No installed path: the installer still ends, and no shell window takes the
// empty path's place.
TEST_F(FinishedViewTest, StartWithoutProductPathStillEndsTheInstaller) {
    // No SetProductPath call, so the product path stays empty.
    ShowAndPaint();
    EXPECT_TRUE(ClickOn(Widget(CFinishedView::kStartId)).quit);
    ASSERT_EQ(logger_.events.size(), 1u);
    EXPECT_EQ(logger_.events[0].name, "pImmediateUse");
}

TEST_F(FinishedViewTest, PressesOffTheButtonsDragTheWindowAndReleasesThereDoNothing) {
    ShowAndPaint();
    const IBaseResource* logo = view().FindById(CFinishedView::kLogoId);
    const IBaseResource* welcome = view().FindById(CFinishedView::kTextId);
    const IBaseResource* slogan = view().WidgetAt(10);
    // The slogan shares kTextId with the welcome line, so it is reached by index; FindById returns
    // the welcome line.
    ASSERT_EQ(slogan->id, CFinishedView::kTextId);
    // A point near the corner, on no widget.
    const LPARAM margin = MAKELPARAM(5, 5);
    int expectedMoves = 0;
    // Each press off the buttons adds one move, and its release must neither quit nor record an
    // event.
    for (LPARAM at : {CentreOf(*logo), CentreOf(*welcome), CentreOf(*slogan), margin}) {
        Send(WM_LBUTTONDOWN, at);
        EXPECT_EQ(view().moves, ++expectedMoves);
        Send(WM_LBUTTONUP, at);
        const Pumped pumped = pagetest::Pump();
        EXPECT_FALSE(pumped.quit);
    }
    EXPECT_TRUE(logger_.events.empty());

    auto& start = Button(CFinishedView::kStartId);
    // Moving onto the start button hovers it, moving off restores it, and pressing it makes it
    // pressed without starting a drag.
    Send(WM_MOUSEMOVE, CentreOf(start));
    EXPECT_EQ(start.state, kStateHover);
    Send(WM_MOUSEMOVE, CentreOf(*welcome));
    EXPECT_EQ(start.state, kStateNormal);
    Send(WM_LBUTTONDOWN, CentreOf(start));
    EXPECT_EQ(start.state, kStatePressed);
    EXPECT_EQ(view().moves, expectedMoves);
}

TEST_F(FinishedViewTest, PageAsDrawn) {
    const auto shot = Screenshot("page-finished");
    const IntRect start = Widget(CFinishedView::kStartId).rect;
    // Six pixels in from the start button's corner: inside it, clear of its edge.
    EXPECT_TRUE(uitest::Near(shot->Pixel(start.left + 6, start.top + 6), 0xFF25E887))
        << uitest::Hex(shot->Pixel(start.left + 6, start.top + 6));

    // The darkest ink of each text: the welcome line opaque, the slogan at
    // about 65 % over the light background.
    auto darkest = [&](const IBaseResource& text) {
        // Starts at 255 and keeps the lowest value of one channel over every pixel inside the
        // widget's rectangle.
        int least = 255;
        for (int32_t y = text.rect.top; y < text.rect.bottom; ++y) {
            for (int32_t x = text.rect.left; x < text.rect.right; ++x)
                least = std::min(least, uitest::Channel(shot->Pixel(x, y), 8));
        }
        return least;
    };
    const int welcome = darkest(Widget(CFinishedView::kTextId));
    const int slogan = darkest(*view().WidgetAt(10));
    EXPECT_LT(welcome, 50);
    // The slogan must be lighter than the welcome line by more than 40, yet still darker than 150.
    EXPECT_GT(slogan, welcome + 40);
    EXPECT_LT(slogan, 150);
}

}  // namespace
