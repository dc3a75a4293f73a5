// The reinstall reminder page in a real 400 x 200 window: it reports itself
// when built, each of its three choices sends its vReInstallOpera and does
// what it offers (start the product hidden and end, go on to the first page,
// end), presses off the buttons drag the window, and the page as drawn.
#include "pages/ReminderView.h"

#include <gtest/gtest.h>

#include "core/ProcessFlags.h"
#include "tests/pages/PageTestHost.h"

namespace {

using pagetest::InstalledProduct;
using pagetest::Pumped;

// Every test here gets its own page, built by PageTest in a 400 by 200 window, and logger_ already
// holds what that construction reported when the test body starts.
class ReminderViewTest : public pagetest::PageTest<CReminderView> {
protected:
    ReminderViewTest() : PageTest(400, 200) {}
};

TEST_F(ReminderViewTest, BuildingThePageReportsItWithTheReinstallFlag) {
    // Building the page reports exactly one event, and with the process reinstall flag at its
    // default it carries is_reinstall false.
    ASSERT_EQ(logger_.events.size(), 1u);
    EXPECT_EQ(logger_.events[0].name, "vInstallPage");
    EXPECT_EQ(logger_.events[0].texts, (std::map<std::string, std::string>{{"windows_name", "覆盖安装"}}));
    EXPECT_EQ(logger_.events[0].bools, (std::map<std::string, bool>{{"is_reinstall", false}}));

    // A second page is built on the same window with the process-wide reinstall flag set,
    // reporting into its own RecordingLogger so logger_ stays untouched.
    ProcessFlags& flags = GetProcessFlags();
    flags.reinstall = true;
    RecordingLogger second;
    CReminderView again(Window(), skin_, &second);
    // The flag is put back before any ASSERT can end the test early, so later tests never see it
    // set.
    flags.reinstall = false;
    ASSERT_EQ(second.events.size(), 1u);
    EXPECT_EQ(second.events[0].bools, (std::map<std::string, bool>{{"is_reinstall", true}}));
}

// One row per button: the widget to click, the event_name it must report, whether the installer
// must quit and hide its window, and whether the product copy must be started.
struct Choice {
    const char* name;
    int32_t id;
    const char* eventName;
    bool endsInstaller;
    bool startsProduct;
};

// Lets gtest print a failing parameter by its name instead of as raw bytes.
void PrintTo(const Choice& choice, std::ostream* out) { *out << choice.name; }

class ReminderChoiceTest : public ReminderViewTest, public ::testing::WithParamInterface<Choice> {};

TEST_P(ReminderChoiceTest, ReportsAndDoesWhatItOffers) {
    const Choice& choice = GetParam();
    InstalledProduct product;
    ASSERT_TRUE(product.Copied());
    view().SetInstalledExePath(product.Path());
    ShowAndPaint();
    // Events from building and showing the page are dropped, so only the click's report is
    // counted.
    logger_.events.clear();

    const Pumped pumped = ClickOn(Widget(choice.id));
    ASSERT_EQ(logger_.events.size(), 1u);
    EXPECT_EQ(logger_.events[0].name, "vReInstallOpera");
    EXPECT_EQ(logger_.events[0].texts, (std::map<std::string, std::string>{{"event_name", choice.eventName}}));
    // A choice reports through events only; no click record is written.
    EXPECT_TRUE(logger_.clicks.empty());
    EXPECT_EQ(pumped.quit, choice.endsInstaller);
    EXPECT_EQ(::IsWindowVisible(Window()) == FALSE, choice.endsInstaller);
    // Only "安装" asks the main window for the first page.
    EXPECT_EQ(pumped.gotoPage, !choice.endsInstaller);
    if (pumped.gotoPage) {
        EXPECT_EQ(pumped.page, 1u);
    }

    // An expected start gets fifteen seconds; for the other choices one second is enough to show
    // nothing started, which keeps those runs short.
    const std::wstring started = product.WaitForStart(choice.startsProduct ? 15000 : 1000);
    EXPECT_EQ(!started.empty(), choice.startsProduct);
    if (choice.startsProduct) {
        EXPECT_EQ(started, L"0\n\"" + product.Path() + L"\"");  // SW_HIDE
    }
}

// The last lambda names each case after its Choice, giving for example
// Choices/ReminderChoiceTest.ReportsAndDoesWhatItOffers/Open.
INSTANTIATE_TEST_SUITE_P(Choices, ReminderChoiceTest,
                         ::testing::Values(Choice{"Open", CReminderView::kOpenId, "打开软件", true, true},
                                           Choice{"Install", CReminderView::kInstallId, "直接安装", false, false},
                                           Choice{"Close", CReminderView::kCloseId, "关闭", true, false}),
                         [](const ::testing::TestParamInfo<Choice>& tested) { return std::string(tested.param.name); });

// Enter is the highlighted "安装", Escape the close button.
TEST_F(ReminderViewTest, EnterReinstallsAndEscapeCloses) {
    ShowAndPaint();
    logger_.events.clear();
    const Pumped entered = Key(VK_RETURN);
    EXPECT_TRUE(entered.gotoPage);
    EXPECT_EQ(entered.page, 1u);
    EXPECT_FALSE(entered.quit);
    const Pumped escaped = Key(VK_ESCAPE);
    EXPECT_TRUE(escaped.quit);
    // The keys report the same events as clicking the matching buttons, in the order pressed.
    ASSERT_EQ(logger_.events.size(), 2u);
    EXPECT_EQ(logger_.events[0].texts.at("event_name"), "直接安装");
    EXPECT_EQ(logger_.events[1].texts.at("event_name"), "关闭");
}

// The window's own close would destroy it and leave the installer running
// without a window; it ends the installer instead.
TEST_F(ReminderViewTest, CloseMessageEndsTheInstaller) {
    ShowAndPaint();
    Send(WM_CLOSE, 0);
    EXPECT_TRUE(pagetest::Pump().quit);
    EXPECT_FALSE(::IsWindow(Window()));
}

TEST_F(ReminderViewTest, PressesOffTheButtonsDragTheWindow) {
    ShowAndPaint();
    logger_.events.clear();
    // The drag points are the centres of four widgets that are not buttons, plus the point (2,
    // 190) near the window's bottom-left corner.
    const LPARAM heading = CentreOf(*view().WidgetAt(11));
    const LPARAM message = CentreOf(*view().WidgetAt(15));
    const LPARAM icon = CentreOf(Widget(CReminderView::kIconId));
    const LPARAM title = CentreOf(Widget(CReminderView::kTextId));
    int expectedMoves = 0;
    for (LPARAM at : {heading, message, icon, title, MAKELPARAM(2, 190)}) {
        Send(WM_LBUTTONDOWN, at);
        // view().moves counts drag starts: each press off the buttons must add exactly one, and
        // the release after it must not end the installer.
        EXPECT_EQ(view().moves, ++expectedMoves);
        Send(WM_LBUTTONUP, at);
        EXPECT_FALSE(pagetest::Pump().quit);
    }
    EXPECT_TRUE(logger_.events.empty());

    auto& open = Button(CReminderView::kOpenId);
    auto& install = Button(CReminderView::kInstallId);
    // Hover follows the pointer, so moving onto install returns open to its normal state.
    Send(WM_MOUSEMOVE, CentreOf(open));
    EXPECT_EQ(open.state, kStateHover);
    Send(WM_MOUSEMOVE, CentreOf(install));
    EXPECT_EQ(open.state, kStateNormal);
    EXPECT_EQ(install.state, kStateHover);
    Send(WM_LBUTTONDOWN, CentreOf(install));
    EXPECT_EQ(install.state, kStatePressed);
    // Pressing a button changes its state but starts no drag, so the count stays where the loop
    // left it.
    EXPECT_EQ(view().moves, expectedMoves);
}

TEST_F(ReminderViewTest, PageAsDrawn) {
    const auto shot = Screenshot("page-reminder");
    const IntRect install = Widget(CReminderView::kInstallId).rect;
    const IntRect open = Widget(CReminderView::kOpenId).rect;
    // Each button is sampled four pixels in from its top-left corner and compared with a fixed
    // colour through uitest::Near; on failure the actual pixel is printed in hex.
    EXPECT_TRUE(uitest::Near(shot->Pixel(install.left + 4, install.top + 4), 0xFF25E887))
        << uitest::Hex(shot->Pixel(install.left + 4, install.top + 4));
    EXPECT_TRUE(uitest::Near(shot->Pixel(open.left + 4, open.top + 4), 0xFFF8F9F9))
        << uitest::Hex(shot->Pixel(open.left + 4, open.top + 4));
}

}  // namespace
