// Every page and dialog built hidden at uiScale 1.0, with the rectangle of
// every widget its design lists. Widgets are named by their place in the
// view's list, which is the design's creation order.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/FinishedView.h"
#include "pages/ProgressView.h"
#include "pages/ReminderView.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/ScratchFolder.h"
#include "ui/BaseView.h"
#include "ui/BaseWindow.h"
#include "ui/ResourceManager.h"

namespace {

struct RectRow {
    int32_t index;  // in the view's widget list
    const char* what;
    IntRect rect;
};

struct ViewDesign {
    const char* name;
    uint32_t width;
    uint32_t height;
    // Builds the view for a hidden window of the design size.
    std::function<std::unique_ptr<IBaseView>(HWND window, IResourceMgr* skin)> build;
    std::vector<RectRow> rows;
};

class CHostWindow : public IBaseWindow {
public:
    CHostWindow(uint32_t width, uint32_t height) : IBaseWindow(L"TarvelPageRectsHost", width, height, nullptr) {}
    ~CHostWindow() override {
        view.reset();
        ::DestroyWindow(Hwnd());
    }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ERASEBKGND) return 1;
        if (view) return view->HandleMessage(message, wParam, lParam);
        return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
    }
    std::unique_ptr<IBaseView> view;
};

std::vector<ViewDesign> Designs() {
    return {
        {"finished page",
         600,
         400,
         [](HWND window, IResourceMgr* skin) { return std::make_unique<CFinishedView>(window, skin, nullptr); },
         {
             {2, "top bar", {20, 24, 580, 41}},
             {4, "close button", {562, 24, 579, 41}},
             {6, "brand block", {20, 54, 580, 237}},
             {7, "logo", {20, 54, 580, 173}},
             {8, "welcome line", {20, 173, 580, 205}},
             {10, "slogan", {20, 205, 580, 237}},
             {12, "button row", {20, 272, 580, 376}},
             {14, "start button", {217, 300, 383, 348}},
         }},
        {"reminder page",
         400,
         200,
         [](HWND window, IResourceMgr* skin) { return std::make_unique<CReminderView>(window, skin, nullptr); },
         {
             {1, "background", {0, 0, 400, 200}},
             {2, "title bar", {0, 0, 400, 30}},
             {3, "title bar background", {1, 2, 399, 28}},
             {4, "title", {10, 5, 376, 25}},
             {5, "close button", {376, 8, 390, 22}},
             {6, "body", {0, 30, 400, 200}},
             {7, "message block", {24, 46, 376, 145}},
             {8, "heading row", {24, 46, 376, 86}},
             {9, "icon", {24, 46, 55, 86}},
             {11, "heading", {71, 46, 376, 86}},
             {12, "text row", {24, 86, 376, 145}},
             {15, "message", {71, 86, 376, 145}},
             {16, "button row", {24, 145, 376, 184}},
             {18, "open button", {213, 150, 288, 179}},
             {20, "install button", {301, 150, 376, 179}},
         }},
        {"progress page",
         600,
         400,
         [](HWND window, IResourceMgr* skin) -> std::unique_ptr<IBaseView> {
             return std::make_unique<CProgressView>(window, skin);
         },
         {
             {0, "root layout", {0, 0, 600, 400}},
             {1, "background", {0, 0, 600, 400}},
             {2, "banner area", {0, 0, 600, 300}},
             {3, "banner", {0, 0, 600, 300}},
             {4, "button row", {20, 24, 580, 49}},
             {5, "spacer before the hide button", {20, 24, 487, 49}},
             {6, "hide button", {487, 24, 580, 49}},
             {7, "spacer below the button row", {20, 49, 580, 300}},
             {8, "status area", {0, 300, 600, 400}},
             {9, "spacer above the status text", {48, 300, 552, 323}},
             {10, "status text", {48, 323, 552, 346}},
             {11, "spacer above the bar", {48, 346, 552, 357}},
             {12, "progress bar", {48, 357, 552, 365}},
             {13, "spacer below the bar", {48, 365, 552, 376}},
         }},
    };
}

TEST(PageRects, EveryListedWidgetSitsWhereTheDesignPutsIt) {
    ScratchFolder cache;
    RecordingLogger logger;
    CResourceManager* skin = new CResourceManager(&logger, cache.Folder());
    for (const ViewDesign& design : Designs()) {
        CHostWindow window(design.width, design.height);
        window.view = design.build(window.Hwnd(), skin);
        ASSERT_TRUE(window.view) << design.name;
        for (const RectRow& row : design.rows) {
            const IBaseResource* widget = window.view->WidgetAt(row.index);
            ASSERT_NE(widget, nullptr) << design.name << ": " << row.what;
            const IntRect& r = widget->rect;
            EXPECT_EQ(std::vector<int32_t>({r.left, r.top, r.right, r.bottom}),
                      std::vector<int32_t>({row.rect.left, row.rect.top, row.rect.right, row.rect.bottom}))
                << design.name << ": " << row.what;
        }
    }
    skin->Release();
}

}  // namespace
