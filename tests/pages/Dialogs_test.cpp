// The four dialogs run by the one modal loop, the user's clicks played from
// another thread: where each opens, what each button records, whether the
// loop saw the choice, and that every dialog ends its loop and its window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pages/DialogWindows.h"
#include "pages/ModalDialog.h"
#include "report/EventCatalogue.h"
#include "tests/pages/ModalDriver.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/ScratchFolder.h"
#include "ui/ButtonResource.h"
#include "ui/PkgMessages.h"
#include "ui/ResourceManager.h"

namespace {

using pagetest::CModalDriver;
using Click = RecordingLogger::Click;

// Drives each dialog through RunModalDialog on the test's thread while a CModalDriver thread finds
// the dialog's visible window by class name and posts the user's clicks into it. Each test gets a
// new resource manager over an empty scratch folder, a recording logger and a hidden main host
// that owns the dialogs. MakeDialog builds a dialog from a table row; the test then checks where
// the window opened, what the loop returned, what the logger recorded, that the window is gone and
// that no WM_QUIT is left. A second test checks that input and progress posted to the owner during
// the loop never reach it.
class DialogTest : public ::testing::Test {
protected:
    // Made before each test, so every test starts on an empty cache folder; TearDown hands it back
    // through Release rather than delete.
    void SetUp() override { skin_ = new CResourceManager(&logger_, cache_.Folder()); }
    void TearDown() override { skin_->Release(); }

    ScratchFolder cache_;
    RecordingLogger logger_;
    CResourceManager* skin_ = nullptr;
    pagetest::CMainHost main_;
};

// Where the main window stands, from the work area's top-left corner, and
// where the dialog must open: centred over it, moved inside the work area
// when the main window hangs over an edge.
struct Placement {
    int ownerLeft, ownerTop;
    int dialogLeft, dialogTop;
};
// The owner is 600 by 400, so a dialog centred 100 in from each side of its corner is 400 wide and
// 200 high: 100 + (600 - 400) / 2 = 200 and 80 + (400 - 200) / 2 = 180.
constexpr Placement kCentred{100, 80, 200, 180};

struct DialogCase {
    const char* what;
    Placement placement;
    DialogKind kind;
    // Read only by the cancel and network error kinds; the reminder rows leave it 0.
    int32_t mode;
    std::string downloadUrl;
    POINT click;
    // Passed to RunModalDialog; the reminder rows pass 0 and expect false.
    UINT choiceMessage;
    bool chosen;
    std::vector<Click> clicks;
    std::vector<std::string> openedUrls;
};

// Applies only the setting its kind reads: mode for cancel and network error, the address for the
// download reminder, a fixed package path for the install reminder.
std::unique_ptr<CDialogWindow> MakeDialog(const DialogCase& c, HWND owner, IResourceMgr* skin, ILoggerServer* logger) {
    switch (c.kind) {
        case DialogKind::kCancel: {
            auto dialog = std::make_unique<WarnWindow>(kBeginCancelClass, owner, skin, logger);
            dialog->SetMode(c.mode);
            return dialog;
        }
        case DialogKind::kNetworkError: {
            auto dialog = std::make_unique<ErrorWindow>(owner, skin, logger);
            dialog->SetMode(c.mode);
            return dialog;
        }
        case DialogKind::kManualDownload: {
            auto dialog = std::make_unique<DownloadReminderWindow>(owner, skin, logger);
            dialog->SetDownloadUrl(c.downloadUrl);
            return dialog;
        }
        case DialogKind::kManualInstall: {
            auto dialog = std::make_unique<InstallReminderWindow>(owner, skin, logger);
            // Not there: nothing may be started.
            dialog->SetPackagePath(L"C:\\no\\such\\package\\install.exe");
            return dialog;
        }
    }
    return nullptr;
}

// Read from the created window rather than assumed, because the driver searches by it; the zeroed
// buffer yields an empty name if the call fails.
std::wstring ClassOf(HWND window) {
    wchar_t name[128] = {};
    ::GetClassNameW(window, name, 128);
    return name;
}

// Hiding an active window under Wine without a window manager waits two
// seconds for the manager: each case here takes that long.
TEST_F(DialogTest, EachButtonRecordsItsClickAndEndsTheLoop) {
    namespace page = catalogue::page;
    namespace action = catalogue::action;
    const POINT first = pagetest::kFirstButton, second = pagetest::kSecondButton;
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = work.right - work.left;
    // The owner's right edge lands 300 past the work area, so centring would put the 400-wide
    // dialog at width - 200, hanging 200 over; it must be pulled back to width - 400.
    const Placement kOffRight{width - 300, 80, width - 400, 180};
    // Centred, the dialog's top would be -350 + 100 = -250, so it must be moved down to the work
    // area's top, 0.
    const Placement kOffTop{100, -350, 200, 0};
    const DialogCase cases[] = {
        {"cancel from the begin page, confirmed",
         kCentred,
         DialogKind::kCancel,
         WarnView::kFromBeginPage,
         "",
         first,
         WM_PKG_CANCEL_CONFIRMED,
         true,
         {{page::kCancelFromBegin, action::kDialogFirst}},
         {}},
        {"cancel from the custom page, declined",
         kOffRight,
         DialogKind::kCancel,
         WarnView::kFromCustomInstallPage,
         "",
         second,
         WM_PKG_CANCEL_CONFIRMED,
         false,
         {{page::kCancelFromCustom, action::kDialogSecond}},
         {}},
        {"cancel closed by its close button: no record",
         kOffTop,
         DialogKind::kCancel,
         WarnView::kFromBeginPage,
         "",
         pagetest::kCloseButton,
         WM_PKG_CANCEL_CONFIRMED,
         false,
         {},
         {}},
        {"network error after a download, retry",
         kCentred,
         DialogKind::kNetworkError,
         ErrorView::kAfterDownloadFailure,
         "",
         first,
         WM_PKG_RETRY,
         true,
         {{page::kNetworkErrorDownload, action::kDialogFirst}},
         {}},
        {"network error after an installation, later",
         kCentred,
         DialogKind::kNetworkError,
         ErrorView::kAfterInstallFailure,
         "",
         second,
         WM_PKG_RETRY,
         false,
         {{page::kNetworkErrorInstall, action::kDialogSecond}},
         {}},
        {"manual download, confirmed",
         kCentred,
         DialogKind::kManualDownload,
         0,
         "http://127.0.0.3:18080/pkg/install.exe",
         first,
         0,
         false,
         {{page::kManualDownload, action::kDialogFirst}},
         {"http://127.0.0.3:18080/pkg/install.exe"}},
        {"manual download of no web address opens nothing",
         kCentred,
         DialogKind::kManualDownload,
         0,
         "file:///C:/windows/system32/calc.exe",
         first,
         0,
         false,
         {{page::kManualDownload, action::kDialogFirst}},
         {}},
        {"manual download, declined",
         kCentred,
         DialogKind::kManualDownload,
         0,
         "http://127.0.0.3:18080/x",
         second,
         0,
         false,
         {{page::kManualDownload, action::kDialogSecond}},
         {}},
        {"manual installation, confirmed",
         kCentred,
         DialogKind::kManualInstall,
         0,
         "",
         first,
         0,
         false,
         {{page::kManualInstall, action::kDialogFirst}},
         {}},
        {"manual installation, declined",
         kCentred,
         DialogKind::kManualInstall,
         0,
         "",
         second,
         0,
         false,
         {{page::kManualInstall, action::kDialogSecond}},
         {}},
    };
    for (const DialogCase& c : cases) {
        // Cleared so each row compares only the records its own click produced.
        logger_.clicks.clear();
        logger_.openedUrls.clear();
        ::SetWindowPos(main_.Hwnd(), nullptr, work.left + c.placement.ownerLeft, work.top + c.placement.ownerTop, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER);
        // The owner is moved first, since the expected dialog position is measured from where the
        // owner stands.
        std::unique_ptr<CDialogWindow> dialog = MakeDialog(c, main_.Hwnd(), skin_, &logger_);
        // Kept apart from the dialog object so that after the loop IsWindow can show the window
        // itself was destroyed.
        const HWND window = dialog->Hwnd();
        bool chosen = false;
        bool found = false;
        bool stuck = false;
        // Filled by the driver's thread; read only after Finish has joined it.
        RECT placed{};
        {
            const std::wstring className = ClassOf(window);
            // Started before the loop so its thread is already polling when the dialog shows; the
            // lambda captures locals by reference, which holds because Finish joins before the
            // block ends.
            CModalDriver driver(className.c_str(), [&](HWND shown) {
                ::GetWindowRect(shown, &placed);
                // A press beside the buttons neither clicks nor ends anything.
                pagetest::PostClick(shown, pagetest::kMessageText.x, pagetest::kMessageText.y);
                pagetest::PostClick(shown, c.click.x, c.click.y);
            });
            // Blocks the test's thread until the dialog ends, either by the posted click or by the
            // driver's WM_QUIT.
            chosen = RunModalDialog(*dialog, main_.Hwnd(), c.choiceMessage);
            // Joins the driver's thread, so found, stuck and placed are final before they are
            // read.
            driver.Finish();
            found = driver.Found();
            stuck = driver.Stuck();
        }
        EXPECT_TRUE(found) << c.what;
        EXPECT_FALSE(stuck) << c.what;
        EXPECT_EQ(placed.left, work.left + c.placement.dialogLeft) << c.what;
        EXPECT_EQ(placed.top, work.top + c.placement.dialogTop) << c.what;
        EXPECT_EQ(chosen, c.chosen) << c.what;
        EXPECT_EQ(logger_.clicks, c.clicks) << c.what;
        EXPECT_EQ(logger_.openedUrls, c.openedUrls) << c.what;
        EXPECT_FALSE(::IsWindow(window)) << c.what;
        MSG quit;
        // A quit left behind, such as one the driver posted for a stuck dialog, would otherwise
        // reach the next row's loop.
        EXPECT_FALSE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << c.what;
    }
}

// An owner that counts what reaches it.
class CCountingOwner : public pagetest::CMainHost {
public:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Counts only the three kinds the second test posts, then passes each on to the host as
        // usual.
        if (message == WM_PKG_PROGRESS || message == WM_LBUTTONDOWN || message == WM_KEYDOWN) ++reached;
        return CMainHost::HandleMessage(message, wParam, lParam);
    }
    int reached = 0;
};

// While a dialog runs, the progress the driver posts to the main window and
// the input meant for it are dropped, not kept for after the dialog.
TEST_F(DialogTest, TheLoopDropsWhatOtherWindowsWereSent) {
    CCountingOwner owner;
    ErrorWindow dialog(owner.Hwnd(), skin_, &logger_);
    dialog.SetMode(ErrorView::kAfterDownloadFailure);
    const std::wstring className = ClassOf(dialog.Hwnd());
    bool retry = false;
    {
        CModalDriver driver(className.c_str(), [&](HWND shown) {
            ::PostMessageW(owner.Hwnd(), WM_PKG_PROGRESS, 0, 0);
            ::PostMessageW(owner.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
            ::PostMessageW(owner.Hwnd(), WM_KEYDOWN, VK_RETURN, 0);
            // The first button is retry, so the loop must return true.
            pagetest::PostClick(shown, pagetest::kFirstButton.x, pagetest::kFirstButton.y);
        });
        retry = RunModalDialog(dialog, owner.Hwnd(), WM_PKG_RETRY);
        driver.Finish();
        ASSERT_TRUE(driver.Found());
    }
    EXPECT_TRUE(retry);
    MSG left;
    // Filters on the owner and on posted and input messages, so a dropped message left queued
    // shows here; left.message is meaningful only when one is found.
    EXPECT_FALSE(::PeekMessageW(&left, owner.Hwnd(), 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE | PM_QS_INPUT))
        << "left for the owner: " << left.message;
    // Zero also shows none of them was dispatched to the owner while the loop ran.
    EXPECT_EQ(owner.reached, 0);
}

}  // namespace
