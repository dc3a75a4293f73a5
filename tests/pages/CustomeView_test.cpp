// The custom-install page in a main window: which folders it takes and how,
// what the free space does to the install button, and where its clicks lead.
#include "pages/CustomeView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "report/EventCatalogue.h"
#include "sys/TextEncoding.h"
#include "tests/pages/ModalDriver.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/ScratchFolder.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ButtonResource.h"
#include "ui/CheckboxResource.h"
#include "ui/EditResource.h"
#include "ui/ResourceManager.h"
#include "ui/TextResource.h"

namespace {

using Click = RecordingLogger::Click;
using pagetest::CentreOf;
using pagetest::ClickAt;

// Widgets by their place in the page's list.
constexpr int32_t kBack = 3;
// These indices follow the order in which the page adds its widgets; changing that order breaks
// every lookup here.
constexpr int32_t kTitle = 6;
constexpr int32_t kEdit = 10;
constexpr int32_t kBrowse = 11;
constexpr int32_t kRequired = 15;
constexpr int32_t kFree = 17;
constexpr int32_t kWarning = 18;
constexpr int32_t kJoinPlan = 22;
constexpr int32_t kInstall = 26;

class CTestCustomeView : public CCustomeView {
public:
    using CCustomeView::CCustomeView;
    // Set before a click on Browse; the override hands this folder to the page.
    std::wstring browsed;  // empty: the user cancels the browser
    int moves = 0;

protected:
    // An empty string stands for a cancelled dialog, so clearing the field is how a test cancels.
    Browsed BrowseForFolder(std::wstring& folder) override {
        folder = browsed;
        return browsed.empty() ? Browsed::kCancelled : Browsed::kFolder;
    }
    void StartWindowMove() override { ++moves; }
};

class CustomeViewTest : public ::testing::Test {
protected:
    void SetUp() override { skin_ = new CResourceManager(&logger_, cache_.Folder()); }
    void TearDown() override {
        // The view goes before the skin it was built with is released.
        main_.view.reset();
        skin_->Release();
    }

    // Replaces the view, so each case starts with no path, the plan joined and the given
    // installation size, which fills the required-space text.
    CTestCustomeView& Open(int64_t installationSize = 0) {
        package_ = std::make_unique<pagetest::CFakePkgInfo>(installationSize);
        main_.view.reset();
        auto view = std::make_unique<CTestCustomeView>(main_.Hwnd(), skin_, &logger_, package_.get());
        page_ = view.get();
        main_.view = std::move(view);
        return *page_;
    }
    std::vector<WPARAM> ClickOn(int32_t index) { return ClickAt(main_.Hwnd(), CentreOf(*page_->WidgetAt(index))); }
    std::wstring EditText() { return static_cast<CEditResource*>(page_->WidgetAt(kEdit))->ReadText(); }
    std::wstring TextOf(int32_t index) { return static_cast<CTextResource*>(page_->WidgetAt(index))->text; }
    int32_t StateOf(int32_t index) { return static_cast<CImageResource*>(page_->WidgetAt(index))->state; }
    // Reads the control's own WS_VISIBLE bit, which is set even while the main window is hidden,
    // whereas IsWindowVisible also looks at the parents.
    bool EditShown() { return (::GetWindowLongW(page_->EditControl(), GWL_STYLE) & WS_VISIBLE) != 0; }

    ScratchFolder cache_;
    RecordingLogger logger_;
    CResourceManager* skin_ = nullptr;
    pagetest::CMainHost main_;
    std::unique_ptr<pagetest::CFakePkgInfo> package_;
    CTestCustomeView* page_ = nullptr;
};

TEST_F(CustomeViewTest, BuildingThePageReportsIt) {
    Open();
    const auto shown = uitest::Named(logger_, catalogue::event::kInstallPage);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].texts.at(catalogue::prop::kWindowsName), "自定义安装");
    EXPECT_EQ(shown[0].bools.at(catalogue::prop::kIsReinstall), false);
    // The edit box is a real child window of the main window, unlike the drawn widgets.
    EXPECT_EQ(::GetParent(page_->EditControl()), main_.Hwnd());
    EXPECT_TRUE(page_->InstallPath().empty());
    EXPECT_TRUE(page_->JoinPlan());
}

// Applied in order: a refused path leaves the folder before it, in the page
// and in the edit box.
TEST_F(CustomeViewTest, FoldersGetTheProductSubfolderAndUnsafeOnesAreRefused) {
    CTestCustomeView& page = Open();
    // 243 characters before the product's subfolder is added.
    const std::wstring tooLong = L"C:\\" + std::wstring(240, L'x');
    struct Case {
        std::wstring path;
        std::wstring taken;
    };
    // Applied in order: folders that do not already end in the product's subfolder get it
    // appended, and a trailing backslash is dropped; the refusals that follow all keep the D:
    // result taken before them.
    const Case cases[] = {
        {L"C:\\", L"C:\\Draymont\\Tarvel"},
        {L"C:\\Apps\\Draymont\\Tarvel\\Sub", L"C:\\Apps\\Draymont\\Tarvel\\Sub"},
        {L"C:\\Apps\\Draymont\\Tarvel\\", L"C:\\Apps\\Draymont\\Tarvel"},
        {L"C:\\Apps\\Draymont\\Tarvelo", L"C:\\Apps\\Draymont\\Tarvelo\\Draymont\\Tarvel"},
        {L"D:", L"D:\\Draymont\\Tarvel"},
        {L"C:\\a\\\\b", L"D:\\Draymont\\Tarvel"},
        {L"1:\\a", L"D:\\Draymont\\Tarvel"},
        {L"C:\\a\\b?", L"D:\\Draymont\\Tarvel"},
        {L"C:\\x\\Draymont\\Tarvel\\..\\..\\..\\Windows", L"D:\\Draymont\\Tarvel"},
        {L"C:\\CON", L"D:\\Draymont\\Tarvel"},
        {L"\\\\server\\share", L"D:\\Draymont\\Tarvel"},
        {L"Apps", L"D:\\Draymont\\Tarvel"},
        {L"", L"D:\\Draymont\\Tarvel"},
        {tooLong, L"D:\\Draymont\\Tarvel"},
    };
    for (const Case& c : cases) {
        // Each path goes into the page and into the edit box alike.
        page.SetInstallPath(c.path);
        EXPECT_EQ(page.InstallPath(), c.taken) << WideToUtf8(c.path);
        EXPECT_EQ(EditText(), c.taken) << WideToUtf8(c.path);
    }

    // The installed product's folder is taken as it is, once.
    page.ClearAppendFolder();
    page.SetInstallPath(L"C:\\Program Files\\Tarvel");
    EXPECT_EQ(page.InstallPath(), L"C:\\Program Files\\Tarvel");
    page.SetInstallPath(L"C:\\Games");
    EXPECT_EQ(page.InstallPath(), L"C:\\Games\\Draymont\\Tarvel");
}

// The main window's calls on every visit from the first page of an update,
// with the user's folders between them: the installed folder shown again
// must not let the next choice go without the product's subfolder.
TEST_F(CustomeViewTest, EveryVisitAfterTheInstalledFolderAppendsAgain) {
    CTestCustomeView& page = Open();
    const std::wstring installed = L"C:\\Program Files\\Tarvel";
    for (int visit = 1; visit <= 3; ++visit) {
        // Each visit clears the one-time flag and uses it at once, so no unused flag is left to
        // spare the next choice.
        page.ClearAppendFolder();
        page.SetInstallPath(installed);
        ASSERT_EQ(page.InstallPath(), installed) << "visit " << visit;
    }
    page.browsed = L"D:\\";
    // The browsed root gets the subfolder, proving that the last visit left no flag behind.
    ClickOn(kBrowse);
    EXPECT_EQ(page.InstallPath(), L"D:\\Draymont\\Tarvel");
    EXPECT_EQ(EditText(), L"D:\\Draymont\\Tarvel");

    // Back on the first page with the chosen folder, then here again.
    page.ClearAppendFolder();
    // Setting the chosen path again uses up the one-time flag, so the next folder is appended to.
    page.SetInstallPath(page.InstallPath());
    page.SetInstallPath(L"C:\\Games");
    EXPECT_EQ(page.InstallPath(), L"C:\\Games\\Draymont\\Tarvel");
}

TEST_F(CustomeViewTest, FreeSpaceDecidesTheInstallButtonAndTheWarning) {
    struct Case {
        int64_t installationSize;
        bool enough;
        int32_t installState;
        const wchar_t* required;
    };
    // 1536 bytes / 1024 = 1.5 KB; INT64_MAX bytes is about 2^63, and 2^63 / 2^40 = 2^23 = 8388608
    // TB, which no drive has free.
    const Case cases[] = {
        {1536, true, kStateNormal, L"1.5 KB"},
        {INT64_MAX, false, kStateDisabled, L"8388608.0 TB"},
    };
    for (const Case& c : cases) {
        // A fresh page for each case, because the installation size is given when the page is
        // built.
        CTestCustomeView& page = Open(c.installationSize);
        // Setting the path compares the required size with the drive's free space.
        page.SetInstallPath(L"C:\\");
        EXPECT_EQ(page.EnoughSpace(), c.enough);
        EXPECT_EQ(StateOf(kInstall), c.installState);
        EXPECT_EQ(page.WidgetAt(kWarning)->visible, !c.enough);
        EXPECT_EQ(TextOf(kRequired), c.required);
        const std::wstring free = TextOf(kFree);
        // The free space depends on the machine, so only the unit's final B is checked.
        EXPECT_TRUE(!free.empty() && free.back() == L'B') << WideToUtf8(free);
        if (c.enough) continue;
        // A disabled install button neither clicks nor reports; it drags.
        EXPECT_TRUE(ClickOn(kInstall).empty());
        EXPECT_EQ(page.moves, 1);
        // The drag records no click.
        EXPECT_TRUE(logger_.clicks.empty());
    }
}

TEST_F(CustomeViewTest, TypedFolderIsTakenWhenTheEditBoxLosesTheFocus) {
    CTestCustomeView& page = Open();
    page.SetInstallPath(L"C:\\");
    ::ShowWindow(main_.Hwnd(), SW_SHOWNORMAL);
    const HWND edit = page.EditControl();
    const struct {
        std::wstring typed;
        std::wstring taken;
    } cases[] = {
        {L"C:\\Games", L"C:\\Games\\Draymont\\Tarvel"},
        {L"C:\\a|b", L"C:\\Games\\Draymont\\Tarvel"},
        // Longer than the page reads: refused, never cut to another folder.
        {L"C:\\" + std::wstring(300, L'y'), L"C:\\Games\\Draymont\\Tarvel"},
    };
    // Each case starts from the path the case before it left.
    for (const auto& c : cases) {
        ::SetFocus(edit);
        ::SetWindowTextW(edit, c.typed.c_str());
        ::SendMessageW(main_.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, CentreOf(*page.WidgetAt(kTitle)));
        ::SendMessageW(main_.Hwnd(), WM_LBUTTONUP, 0, CentreOf(*page.WidgetAt(kTitle)));
        // Handles the queued messages, so the path is applied before it is checked.
        pagetest::PumpKeepingPageRequests();
        EXPECT_EQ(page.InstallPath(), c.taken) << WideToUtf8(c.typed.substr(0, 20));
        // A refused text is replaced in the edit box by the last folder taken.
        EXPECT_EQ(EditText(), c.taken) << WideToUtf8(c.typed.substr(0, 20));
    }
}

// The edit box keeps its keys but Tab, which takes the typed folder and moves
// on; Space ticks, Enter installs, Escape asks to close.
TEST_F(CustomeViewTest, KeysLeaveTheEditBoxTickInstallAndClose) {
    CTestCustomeView& page = Open();
    page.SetInstallPath(L"C:\\");
    const HWND main = main_.Hwnd();
    ::ShowWindow(main, SW_SHOWNORMAL);
    // Tabs until the edit box has both the page's focus index and the window focus.
    ASSERT_TRUE(pagetest::TabUntil(main, [&] { return page.FocusIndex() == kEdit; }));
    ASSERT_EQ(::GetFocus(), page.EditControl());
    ::SetWindowTextW(page.EditControl(), L"C:\\Games");
    ::SendMessageW(page.EditControl(), WM_CHAR, L'\t', 1);  // swallowed, not typed
    pagetest::PressKey(main, VK_TAB);
    EXPECT_EQ(page.FocusIndex(), kBrowse);
    // Leaving the edit box gives the keyboard focus back to the main window and takes the typed
    // folder.
    EXPECT_EQ(::GetFocus(), main);
    EXPECT_EQ(page.InstallPath(), L"C:\\Games\\Draymont\\Tarvel");
    pagetest::PressKey(main, VK_TAB, true);
    // Shift+Tab from the Browse button puts the focus back into the edit control itself.
    EXPECT_EQ(::GetFocus(), page.EditControl());

    ASSERT_TRUE(pagetest::TabUntil(main, [&] { return page.FocusIndex() == kJoinPlan; }));
    pagetest::PressKey(main, VK_SPACE);
    EXPECT_FALSE(page.JoinPlan());
    EXPECT_EQ(pagetest::PressKey(main, VK_RETURN), std::vector<WPARAM>{kPageProgress});

    ::SendMessageW(main, WM_KEYDOWN, VK_ESCAPE, 1);
    MSG msg;
    // Escape posts WM_CLOSE rather than closing at once; removing it keeps it from being handled
    // later.
    EXPECT_TRUE(::PeekMessageW(&msg, main, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

TEST_F(CustomeViewTest, ClicksLeadWhereTheyShould) {
    struct Case {
        const char* what;
        int32_t index;
        std::vector<WPARAM> pages;
        std::vector<Click> clicks;
        size_t confirmEvents;
        bool editShown;
    };
    // Only install records a click and a confirm event; install and back change the page and hide
    // the edit box, while the opt-in box does neither.
    const Case cases[] = {
        {"install", kInstall, {kPageProgress}, {{"0002", "0005"}}, 1, false},
        {"back", kBack, {kPageFirst}, {}, 0, false},
        {"opt-in box", kJoinPlan, {}, {}, 0, true},
    };
    for (const Case& c : cases) {
        Open().SetInstallPath(L"C:\\");
        // Building the page reports events, which are cleared here so that only the click's
        // records remain.
        logger_.events.clear();
        logger_.clicks.clear();
        EXPECT_EQ(ClickOn(c.index), c.pages) << c.what;
        EXPECT_EQ(logger_.clicks, c.clicks) << c.what;
        EXPECT_EQ(EditShown(), c.editShown) << c.what;
        const auto confirms = uitest::Named(logger_, catalogue::event::kConfirmInstall);
        ASSERT_EQ(confirms.size(), c.confirmEvents) << c.what;
        if (!confirms.empty()) {
            EXPECT_EQ(confirms[0].texts.at(catalogue::prop::kConfirmEntrance), "开始安装");
        }
    }

    // The plan follows the box's tick.
    CTestCustomeView& page = Open();
    // Each click toggles both the box's tick and the page's plan.
    auto* box = static_cast<CCheckboxResource*>(page.WidgetAt(kJoinPlan));
    ClickOn(kJoinPlan);
    EXPECT_FALSE(page.JoinPlan());
    EXPECT_EQ(box->selected, 0);
    ClickOn(kJoinPlan);
    EXPECT_TRUE(page.JoinPlan());
    EXPECT_EQ(box->selected, 1);

    // Browsing: a chosen folder goes through the same rules; cancelling
    // changes nothing.
    page.SetInstallPath(L"C:\\");
    page.browsed = L"C:\\Tools";
    ClickOn(kBrowse);
    EXPECT_EQ(page.InstallPath(), L"C:\\Tools\\Draymont\\Tarvel");
    // Clearing the field makes the next browse a cancel, which keeps the folder taken before it.
    page.browsed.clear();
    ClickOn(kBrowse);
    EXPECT_EQ(page.InstallPath(), L"C:\\Tools\\Draymont\\Tarvel");
}

}  // namespace
