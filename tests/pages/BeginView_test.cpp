// The begin page in a hidden main window: what it reports, where its clicks
// lead, and how the agreement box and the main window decide together
// whether installing is possible.
#include "pages/BeginView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pages/DialogWindows.h"
#include "report/EventCatalogue.h"
#include "tests/pages/ModalDriver.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/ScratchFolder.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ButtonResource.h"
#include "ui/CheckboxResource.h"
#include "ui/ResourceManager.h"
#include "ui/TextResource.h"

namespace {

using Click = RecordingLogger::Click;
using pagetest::CentreOf;
using pagetest::ClickAt;

// Widgets by their place in the page's list.
constexpr int32_t kInstall = 12;
// These indices follow the order in which the page adds its widgets; reordering the page's list
// breaks every lookup here.
constexpr int32_t kAgreementBox = 16;
constexpr int32_t kAgreementLink = 17;
constexpr int32_t kHint = 18;
constexpr int32_t kCustomLink = 19;

// Records opened addresses and window drags instead of starting a browser or moving the window.
class CTestBeginView : public CBeginView {
public:
    using CBeginView::CBeginView;
    std::vector<std::wstring> opened;
    int moves = 0;

protected:
    void OpenAddress(const std::wstring& address) override { opened.push_back(address); }
    void StartWindowMove() override { ++moves; }
};

class BeginViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skin is reference counted: it is created with new here and released in TearDown.
        skin_ = new CResourceManager(&logger_, cache_.Folder());
        // Set before the view is built; the agreement link's address is expected to carry this
        // value.
        logger_.mid = "mid-42";
        auto view = std::make_unique<CTestBeginView>(main_.Hwnd(), skin_, &logger_);
        page_ = view.get();
        main_.view = std::move(view);
    }
    void TearDown() override {
        // The view is destroyed before the skin it was built with is released.
        main_.view.reset();
        skin_->Release();
    }

    // Returns the page switches that the click asked the main window for, in order.
    std::vector<WPARAM> ClickOn(int32_t index) { return ClickAt(main_.Hwnd(), CentreOf(*page_->WidgetAt(index))); }
    // The cast assumes that the widget at the index is an image resource.
    int32_t StateOf(int32_t index) { return static_cast<CImageResource*>(page_->WidgetAt(index))->state; }
    bool HintShown() { return page_->WidgetAt(kHint)->visible; }

    ScratchFolder cache_;
    RecordingLogger logger_;
    CResourceManager* skin_ = nullptr;
    pagetest::CMainHost main_;
    CTestBeginView* page_ = nullptr;
};

// The view built in SetUp has already reported itself once, as a first install; the agreement
// starts ticked and the hint starts hidden.
TEST_F(BeginViewTest, BuildingThePageReportsIt) {
    const auto shown = uitest::Named(logger_, catalogue::event::kInstallPage);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].texts.at(catalogue::prop::kWindowsName), "立即安装");
    EXPECT_EQ(shown[0].bools.at(catalogue::prop::kIsReinstall), false);
    EXPECT_TRUE(page_->Agreed());
    EXPECT_FALSE(HintShown());
}

TEST_F(BeginViewTest, ClicksRecordAndLeadWhereTheyShould) {
    struct Case {
        const char* what;
        int32_t index;
        std::vector<Click> clicks;
        std::vector<WPARAM> pages;
        std::vector<std::wstring> opened;
        size_t confirmEvents;
    };
    // Each case lists the click codes, the page switches, the opened addresses and the number of
    // confirm events; only the agreement link opens an address, and only "install now" reports a
    // confirm.
    const Case cases[] = {
        {"install now", kInstall, {{"0001", "0002"}}, {kPageProgress}, {}, 1},
        {"custom install", kCustomLink, {{"0001", "0005"}}, {kPageCustomInstall}, {}, 0},
        {"user agreement",
         kAgreementLink,
         {{"0001", "0004"}},
         {},
         {L"http://127.0.0.7:18080/user-agreement?_mid=mid-42"},
         0},
    };
    for (const Case& c : cases) {
        // Cleared per case, so each case sees only its own click's records.
        logger_.clicks.clear();
        logger_.events.clear();
        page_->opened.clear();
        EXPECT_EQ(ClickOn(c.index), c.pages) << c.what;
        EXPECT_EQ(logger_.clicks, c.clicks) << c.what;
        EXPECT_EQ(page_->opened, c.opened) << c.what;
        const auto confirms = uitest::Named(logger_, catalogue::event::kConfirmInstall);
        ASSERT_EQ(confirms.size(), c.confirmEvents) << c.what;
        if (!confirms.empty()) {
            EXPECT_EQ(confirms[0].texts.at(catalogue::prop::kConfirmEntrance), "立即安装");
        }
    }
}

// Without a mouse: Space unticks the agreement, after which Enter installs
// nothing; Escape opens the cancel dialog, where Escape answers like its
// close button and Enter like its highlighted button.
TEST_F(BeginViewTest, KeysTickTheAgreementInstallAndAskToCancel) {
    const HWND main = main_.Hwnd();
    ::ShowWindow(main, SW_SHOW);
    // Right after the window is shown, Enter installs without any tabbing.
    EXPECT_EQ(pagetest::PressKey(main, VK_RETURN), std::vector<WPARAM>{kPageProgress});
    // Tabs until the focus reaches the agreement box, so Space toggles it.
    ASSERT_TRUE(pagetest::TabUntil(main, [&] { return page_->FocusIndex() == kAgreementBox; }));
    pagetest::PressKey(main, VK_SPACE);
    EXPECT_FALSE(page_->Agreed());
    EXPECT_TRUE(HintShown());
    EXPECT_TRUE(pagetest::PressKey(main, VK_RETURN).empty());
    pagetest::PressKey(main, VK_TAB, true);  // the disabled install button is skipped
    // Shift+Tab lands on the widget with id 2, the install button being disabled.
    EXPECT_EQ(page_->WidgetAt(page_->FocusIndex())->id, 2);
    ASSERT_TRUE(pagetest::TabUntil(main, [&] { return page_->FocusIndex() == kAgreementBox; }));
    pagetest::PressKey(main, VK_SPACE);
    EXPECT_TRUE(page_->Agreed());

    // The driver finds the cancel dialog by its class and posts the answer key to it; Escape on
    // the main window opens that dialog.
    for (const WPARAM answer : {WPARAM{VK_ESCAPE}, WPARAM{VK_RETURN}}) {
        logger_.clicks.clear();
        {
            pagetest::CModalDriver driver(kBeginCancelClass,
                                          [answer](HWND dialog) { ::PostMessageW(dialog, WM_KEYDOWN, answer, 1); });
            pagetest::PressKey(main, VK_ESCAPE);
            // Finish waits for the driver's thread; Found reports that the dialog appeared and
            // Stuck that the answer did not close it.
            driver.Finish();
            EXPECT_TRUE(driver.Found()) << answer;
            EXPECT_FALSE(driver.Stuck()) << answer;
        }
        std::vector<Click> expected = {{"0001", "0001"}};
        // Enter adds the same click as declining with the close button in the cancel prompt tests,
        // and neither answer reports a cancel.
        if (answer == VK_RETURN) expected.push_back({"0005", "0002"});
        EXPECT_EQ(logger_.clicks, expected) << answer;
        EXPECT_EQ(page_->CancelDialog(), nullptr);
        EXPECT_TRUE(uitest::Named(logger_, catalogue::event::kCancelInstall).empty());
    }
}

TEST_F(BeginViewTest, UntickedAgreementDisablesBothWaysToInstall) {
    // Unticking disables both the install button and the custom link and shows the hint.
    ClickOn(kAgreementBox);
    EXPECT_FALSE(page_->Agreed());
    EXPECT_TRUE(HintShown());
    EXPECT_EQ(StateOf(kInstall), kStateDisabled);
    EXPECT_EQ(StateOf(kCustomLink), kStateDisabled);
    EXPECT_EQ(static_cast<CCheckboxResource*>(page_->WidgetAt(kAgreementBox))->selected, 0);
    // Neither clicks any more: pressing them drags the window instead.
    EXPECT_TRUE(ClickOn(kInstall).empty());
    EXPECT_TRUE(ClickOn(kCustomLink).empty());
    // Each click on a disabled control starts a window drag instead, two in all.
    EXPECT_EQ(page_->moves, 2);

    ClickOn(kAgreementBox);
    EXPECT_TRUE(page_->Agreed());
    EXPECT_FALSE(HintShown());
    EXPECT_EQ(StateOf(kInstall), kStateNormal);
    EXPECT_EQ(StateOf(kCustomLink), kStateNormal);
    // Each toggle of the box records the same click pair, whichever way it goes.
    EXPECT_EQ(logger_.clicks, (std::vector<Click>{{"0001", "0003"}, {"0001", "0003"}}));
}

TEST_F(BeginViewTest, InstallingNeedsTheMainWindowAndTheAgreementAlike) {
    // The main window's switch and the agreement both gate the install button; the custom link
    // follows the agreement alone.
    page_->SetInstallEnabled(false);
    EXPECT_EQ(StateOf(kInstall), kStateDisabled);
    ClickOn(kAgreementBox);
    ClickOn(kAgreementBox);
    // Ticked again: the custom install is back, installing still is not.
    EXPECT_EQ(StateOf(kInstall), kStateDisabled);
    EXPECT_EQ(StateOf(kCustomLink), kStateNormal);

    ClickOn(kAgreementBox);
    page_->SetInstallEnabled(true);
    EXPECT_EQ(StateOf(kInstall), kStateDisabled) << "the agreement is still unticked";
    ClickOn(kAgreementBox);
    EXPECT_EQ(StateOf(kInstall), kStateNormal);
    EXPECT_EQ(ClickOn(kInstall), std::vector<WPARAM>{kPageProgress});
}

}  // namespace
