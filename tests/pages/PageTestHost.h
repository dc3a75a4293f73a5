// Pages under test in a real hidden window of their design size, as the main
// window hosts them: the window hands every message to the page. Mouse input
// goes in as window messages; a press that would move the window is counted
// instead, since a real move loop would wait for the mouse.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "sys/FileUtil.h"
#include "sys/Win32Handle.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ViewHostWindow.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/BaseView.h"
#include "ui/BaseWindow.h"
#include "ui/DibCanvas.h"
#include "ui/ImageResource.h"
#include "ui/PkgMessages.h"
#include "ui/ResourceManager.h"

namespace pagetest {

template <typename View>
class Counting : public View {
public:
    using View::View;
    int moves = 0;

protected:
    void StartWindowMove() override { ++moves; }
};

class CPageHost : public CViewHostWindow<> {
public:
    CPageHost(uint32_t width, uint32_t height) : CViewHostWindow(L"TarvelPageTestHost", width, height) {}
};

// What a pump of the thread's queue met besides the dispatched messages.
struct Pumped {
    bool quit = false;
    bool gotoPage = false;
    WPARAM page = 0;
};

// Dispatches everything queued; the quit and page-change messages that a page
// posts for the installer's own loop and main window are taken out and told.
inline Pumped Pump() {
    Pumped seen;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            seen.quit = true;
            continue;
        }
        if (msg.message == WM_PKG_GOTO_PAGE) {
            seen.gotoPage = true;
            seen.page = msg.wParam;
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return seen;
}

template <typename View>
class PageTest : public ::testing::Test {
protected:
    PageTest(uint32_t width, uint32_t height) : width_(width), height_(height) {}
    void SetUp() override {
        skin_ = new CResourceManager(&skinLogger_, cache_.Folder());
        host_ = std::make_unique<CPageHost>(width_, height_);
        auto view = std::make_unique<Counting<View>>(host_->Hwnd(), skin_, &logger_);
        view_ = view.get();
        host_->view = std::move(view);
        Pump();
    }
    void TearDown() override {
        host_.reset();
        skin_->Release();
        Pump();
    }

    Counting<View>& view() { return *view_; }
    HWND Window() const { return host_->Hwnd(); }
    IBaseResource& Widget(int32_t id) {
        IBaseResource* widget = view_->FindById(id);
        EXPECT_NE(widget, nullptr) << "no widget " << id;
        return *widget;
    }
    CImageResource& Button(int32_t id) { return static_cast<CImageResource&>(Widget(id)); }
    LRESULT Send(UINT message, LPARAM lParam) { return ::SendMessageW(Window(), message, 0, lParam); }
    // Press and release at the centre of the widget, then run the queued click.
    Pumped ClickOn(const IBaseResource& widget) {
        Send(WM_MOUSEMOVE, CentreOf(widget));
        Send(WM_LBUTTONDOWN, CentreOf(widget));
        Send(WM_LBUTTONUP, CentreOf(widget));
        return Pump();
    }
    // A first press of key, then the queued click.
    Pumped Key(WPARAM key) {
        ::SendMessageW(Window(), WM_KEYDOWN, key, 1);
        return Pump();
    }
    static LPARAM CentreOf(const IBaseResource& widget) {
        return MAKELPARAM((widget.rect.left + widget.rect.right) / 2, (widget.rect.top + widget.rect.bottom) / 2);
    }
    void ShowAndPaint() {
        ::ShowWindow(Window(), SW_SHOWNORMAL);
        // The display's pointer is wherever another test left it, and over a
        // button it draws that button hovered: the page is drawn as with the
        // pointer on its top-left corner, where no button lies.
        Pump();
        ::SendMessageW(Window(), WM_MOUSEMOVE, 0, MAKELPARAM(0, 0));
        ::RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        Pump();
    }
    // The client area as drawn, saved as <build>/artifacts/<stem>.png.
    std::unique_ptr<CDibCanvas> Screenshot(const std::string& stem) {
        ShowAndPaint();
        RECT client{};
        ::GetClientRect(Window(), &client);
        auto shot = std::make_unique<CDibCanvas>(nullptr, client.right, client.bottom);
        EXPECT_TRUE(shot->CopyFromWindow(Window()));
        EXPECT_TRUE(shot->SavePng(uitest::ArtifactPng(stem)));
        return shot;
    }

    ScratchFolder cache_;
    RecordingLogger skinLogger_;
    RecordingLogger logger_;
    CResourceManager* skin_ = nullptr;
    std::unique_ptr<CPageHost> host_;
    Counting<View>* view_ = nullptr;

private:
    uint32_t width_;
    uint32_t height_;
};

// Where the tests put a copy of the recording product: a folder with a space
// and Chinese in its name, as installed products have.
class InstalledProduct {
public:
    InstalledProduct() {
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        const std::wstring folder = folder_.Path(L"Tarvel 产品\\");
        CreateDirectoryPath(folder);
        path_ = folder + L"Tarvel.exe";
        copied_ = ::CopyFileW((GetDirectoryPart(self) + L"launch_recorder.exe").c_str(), path_.c_str(), FALSE) != 0;
    }
    bool Copied() const { return copied_; }
    const std::wstring& Path() const { return path_; }

    // How the product was started: "<show command>\n<command line>", or
    // empty when it has not recorded a start within the time.
    std::wstring WaitForStart(DWORD milliseconds = 15000) const {
        const std::wstring record = path_ + L".launch";
        for (DWORD waited = 0; waited < milliseconds; waited += 50) {
            if (FileExists(record)) return ReadRecord(record);
            ::Sleep(50);
        }
        return {};
    }
    bool Started() const { return FileExists(path_ + L".launch"); }

private:
    static std::wstring ReadRecord(const std::wstring& path) {
        FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file) return {};
        std::wstring text(4096, L'\0');
        DWORD read = 0;
        ::ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
        text.resize(read / sizeof(wchar_t));
        return text;
    }

    ScratchFolder folder_;
    std::wstring path_;
    bool copied_ = false;
};

}  // namespace pagetest
