#include "ui/TaskbarProgress.h"

#include <windows.h>

#include <shobjidl.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A window the shell may put a button on; destroyed with the test.
struct PlainWindow {
    PlainWindow()
        : hwnd(::CreateWindowExW(WS_EX_APPWINDOW, L"STATIC", L"taskbar test", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr)) {}
    ~PlainWindow() { ::DestroyWindow(hwnd); }
    HWND hwnd;
};

// What the button asked of the taskbar objects it was given, in order: the
// factory is a plain function, so the record is the test file's own.
std::vector<std::string> calls;

// A COM object ends in its own Release, never through a delete of the
// interface, so the interface's destructor needs no virtual.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class RecordingTaskbar final : public ITaskbarList3 {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            calls.push_back("released");
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG done, ULONGLONG total) override {
        calls.push_back("value " + std::to_string(done) + "/" + std::to_string(total));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG state) override {
        calls.push_back("state " + std::to_string(state));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, WINBOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return E_NOTIMPL; }

private:
    ULONG references_ = 1;
};
#pragma GCC diagnostic pop

ITaskbarList3* CreateRecordingTaskbar() {
    calls.push_back("created");
    return new RecordingTaskbar;
}

ITaskbarList3* FailToCreate() {
    calls.push_back("failed");
    return nullptr;
}

UINT ButtonCreated() { return ::RegisterWindowMessageW(L"TaskbarButtonCreated"); }

}  // namespace

// Nothing reaches for the taskbar object before the shell says the button
// exists; after that the bar follows the calls, with the percentage clamped,
// and a restarted shell's announcement drops the old object for a new one.
TEST(TaskbarButton, WaitsForTheShellsButtonThenDrivesTheBar) {
    PlainWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    calls.clear();
    {
        CTaskbarButton button(window.hwnd, &CreateRecordingTaskbar);
        button.ShowPercent(40);
        button.ShowError();
        EXPECT_FALSE(button.HandleMessage(WM_PAINT));
        EXPECT_TRUE(calls.empty());

        ASSERT_TRUE(button.HandleMessage(ButtonCreated()));
        button.ShowPercent(140);
        button.ShowPercent(-5);
        button.ShowError();
        button.Clear();
        ASSERT_TRUE(button.HandleMessage(ButtonCreated()));
        EXPECT_FALSE(button.Available());
        button.ShowPercent(60);
    }
    const std::string normal = "state " + std::to_string(TBPF_NORMAL);
    const std::string error = "state " + std::to_string(TBPF_ERROR);
    const std::string none = "state " + std::to_string(TBPF_NOPROGRESS);
    const std::vector<std::string> expected = {"created",      normal,    "value 100/100", normal,    "value 0/100",
                                               error,          none,      "released",      "created", normal,
                                               "value 60/100", "released"};
    EXPECT_EQ(calls, expected);
}

// A shell without a taskbar object is asked once per announcement and the
// calls quietly do nothing.
TEST(TaskbarButton, AShellWithoutATaskbarIsAskedOncePerAnnouncement) {
    PlainWindow window;
    calls.clear();
    CTaskbarButton button(window.hwnd, &FailToCreate);
    ASSERT_TRUE(button.HandleMessage(ButtonCreated()));
    button.ShowPercent(10);
    button.ShowError();
    button.Clear();
    EXPECT_EQ(calls, std::vector<std::string>{"failed"});
    ASSERT_TRUE(button.HandleMessage(ButtonCreated()));
    button.ShowPercent(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"failed", "failed"}));
}

// The real shell's object, where this Wine has one: the calls work or do
// nothing, and never fail the caller.
TEST(TaskbarButton, TheShellsOwnTaskbarNeverFailsTheCaller) {
    PlainWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    CTaskbarButton button(window.hwnd);
    ASSERT_TRUE(button.HandleMessage(ButtonCreated()));
    button.ShowPercent(140);
    button.ShowError();
    button.Clear();
}
