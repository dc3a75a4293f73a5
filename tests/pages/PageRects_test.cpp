// Every page and dialog built hidden, with the rectangle of every widget its
// design lists at 96 dpi. Widgets are named by their place in the view's
// list, which is the design's creation order. The case runs again at 120 and
// 144 dpi (tools/test/at-dpi names the DPI in TARVEL_TEST_DPI), where every
// rectangle is the design's scaled by the display scale.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/BeginView.h"
#include "pages/CustomeView.h"
#include "pages/DialogViews.h"
#include "pages/FinishedView.h"
#include "pages/ProgressView.h"
#include "pages/ReminderView.h"
#include "tests/pages/ModalDriver.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ViewHostWindow.h"
#include "ui/BaseView.h"
#include "ui/BaseWindow.h"
#include "ui/LayoutMath.h"
#include "ui/ResourceManager.h"
#include "ui/UiScale.h"

namespace {

// One expected widget rectangle. The index picks the widget by its position in the view's list,
// not by id; the rect is left, top, right, bottom in design pixels at 96 dpi.
struct RectRow {
    int32_t index;  // in the view's widget list
    // Printed only in failure messages, so it can be any label.
    const char* what;
    // Never compared as is: ScaledEdges multiplies it by the display scale first.
    IntRect rect;
};

// One page or dialog to check. The width and height are design pixels, handed to CHostWindow
// before the view is built.
struct ViewDesign {
    const char* name;
    uint32_t width;
    uint32_t height;
    // Builds the view for a hidden window of the design size.
    std::function<std::unique_ptr<IBaseView>(HWND window, IResourceMgr* skin)> build;
    // Not every index needs a row. A gap, such as 11 on the begin page, leaves that widget
    // unchecked.
    std::vector<RectRow> rows;
};

// Fixes the window class name so every design is hosted the same way; only the size changes per
// design.
class CHostWindow : public CViewHostWindow<> {
public:
    CHostWindow(uint32_t width, uint32_t height) : CViewHostWindow(L"TarvelPageRectsHost", width, height) {}
};

// The rows every dialog without a close button shares: its title spans the
// whole bar.
std::vector<RectRow> DialogRowsWithoutClose() {
    // These rows match the cancel dialog's, with two differences from the body down. Each index is
    // one lower, since no close button takes index 5: the cancel dialog's body is 6, here it is 5.
    // The title also runs to 390 instead of stopping at 376, where the close button starts.
    return {
        {1, "background", {0, 0, 400, 200}},
        {2, "title bar", {0, 0, 400, 30}},
        {3, "title bar background", {1, 2, 399, 28}},
        {4, "title", {10, 5, 390, 25}},
        {5, "body", {0, 30, 400, 200}},
        {7, "heading row", {24, 46, 376, 86}},
        {8, "icon", {24, 46, 55, 86}},
        {10, "heading", {71, 46, 376, 86}},
        {14, "message", {71, 86, 376, 145}},
        {15, "button row", {24, 145, 376, 184}},
        {17, "first button", {213, 150, 288, 179}},
        {19, "second button", {301, 150, 376, 179}},
    };
}

// Builds a fresh list on each call. Its order is the order the test checks designs in: the two
// pages and four dialogs first, then the finished, reminder and progress pages.
std::vector<ViewDesign> Designs() {
    std::vector<ViewDesign> designs;

    designs.push_back({"begin page",
                       600,
                       400,
                       [](HWND window, IResourceMgr* skin) -> std::unique_ptr<IBaseView> {
                           // Static, so the view's pointer to the logger stays valid after the
                           // builder returns. Every call of this builder shares the one logger.
                           static RecordingLogger logger;
                           return std::make_unique<CBeginView>(window, skin, &logger);
                       },
                       {
                           {1, "background", {0, 0, 600, 400}},
                           {2, "top bar", {20, 24, 580, 40}},
                           {4, "close button", {562, 24, 578, 40}},
                           {6, "brand block", {20, 52, 580, 222}},
                           {7, "logo", {20, 52, 580, 186}},
                           {8, "title", {20, 186, 580, 222}},
                           {9, "message line", {20, 222, 580, 247}},
                           {10, "button row", {20, 247, 580, 311}},
                           {12, "install button", {217, 255, 383, 303}},
                           {15, "agreement row", {20, 352, 580, 376}},
                           {16, "agreement check box", {20, 362, 149, 376}},
                           {17, "agreement link", {149, 362, 257, 376}},
                           {18, "hint", {257, 362, 472, 376}},
                           {19, "custom-install link", {472, 362, 580, 376}},
                       }});

    designs.push_back({"custom-install page",
                       600,
                       400,
                       [](HWND window, IResourceMgr* skin) -> std::unique_ptr<IBaseView> {
                           static RecordingLogger logger;
                           // Static for the same reason as the logger: the view keeps a pointer to
                           // the package.
                           static pagetest::CFakePkgInfo package(0);
                           return std::make_unique<CCustomeView>(window, skin, &logger, &package);
                       },
                       {
                           {2, "top bar", {20, 24, 580, 40}},
                           {3, "back button", {20, 24, 120, 40}},
                           {5, "body", {20, 40, 580, 400}},
                           {6, "title", {44, 70, 556, 118}},
                           {8, "path row", {44, 136, 556, 160}},
                           {9, "path label", {44, 136, 126, 160}},
                           {10, "edit box", {126, 132, 515, 164}},
                           {11, "browse link", {515, 136, 556, 160}},
                           {13, "space row", {44, 178, 556, 202}},
                           {14, "required label", {44, 178, 126, 202}},
                           {15, "required value", {126, 178, 208, 202}},
                           {16, "free label", {208, 178, 290, 202}},
                           {17, "free value", {290, 178, 372, 202}},
                           {18, "space warning", {372, 178, 556, 202}},
                           {20, "options row", {44, 220, 556, 244}},
                           {22, "opt-in check box", {126, 224, 556, 240}},
                           {24, "button row", {44, 256, 556, 364}},
                           {26, "install button", {217, 286, 383, 334}},
                           {28, "message line", {44, 364, 556, 370}},
                       }});

    // This is the one dialog here with a close button, at index 5. Every later index is one above
    // its place in DialogRowsWithoutClose.
    designs.push_back({"cancel dialog",
                       400,
                       200,
                       [](HWND window, IResourceMgr* skin) -> std::unique_ptr<IBaseView> {
                           static RecordingLogger logger;
                           return std::make_unique<WarnView>(window, skin, &logger);
                       },
                       {
                           {1, "background", {0, 0, 400, 200}},
                           {2, "title bar", {0, 0, 400, 30}},
                           {3, "title bar background", {1, 2, 399, 28}},
                           {4, "title", {10, 5, 376, 25}},
                           {5, "close button", {376, 8, 390, 22}},
                           {6, "body", {0, 30, 400, 200}},
                           {8, "heading row", {24, 46, 376, 86}},
                           {9, "icon", {24, 46, 55, 86}},
                           {11, "heading", {71, 46, 376, 86}},
                           {15, "message", {71, 86, 376, 145}},
                           {16, "button row", {24, 145, 376, 184}},
                           {18, "first button", {213, 150, 288, 179}},
                           {20, "second button", {301, 150, 376, 179}},
                       }});

    // The three dialogs without a close button share one design. Each call to
    // DialogRowsWithoutClose returns its own copy of the rows.
    designs.push_back({"network error dialog", 400, 200,
                       [](HWND window, IResourceMgr* skin) -> std::unique_ptr<IBaseView> {
                           static RecordingLogger logger;
                           return std::make_unique<ErrorView>(window, skin, &logger);
                       },
                       DialogRowsWithoutClose()});

    designs.push_back({"manual download dialog", 400, 200,
                       [](HWND window, IResourceMgr* skin) -> std::unique_ptr<IBaseView> {
                           static RecordingLogger logger;
                           return std::make_unique<DownloadReminderView>(window, skin, &logger);
                       },
                       DialogRowsWithoutClose()});

    designs.push_back({"manual installation dialog", 400, 200,
                       [](HWND window, IResourceMgr* skin) -> std::unique_ptr<IBaseView> {
                           static RecordingLogger logger;
                           return std::make_unique<InstallReminderView>(window, skin, &logger);
                       },
                       DialogRowsWithoutClose()});

    // These builders return the concrete view's unique_ptr, which converts to the std::function's
    // unique_ptr<IBaseView>. The finished and reminder pages get nullptr where the other builders
    // pass a logger.
    std::vector<ViewDesign> pages = {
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
             // Only the progress page lists index 0, its root layout, which spans the whole
             // window.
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
    // The elements of an initializer list cannot be moved from, so the pages are listed in a named
    // vector first and then moved into designs one by one.
    for (ViewDesign& page : pages)
        designs.push_back(std::move(page));
    return designs;
}

int32_t AskedDpi() {
    // Set by tools/test/at-dpi. When the variable is unset, the test expects 96 dpi, a scale of
    // exactly 1.
    const char* asked = std::getenv("TARVEL_TEST_DPI");
    return asked != nullptr ? std::atoi(asked) : 96;
}

// The fixed order left, top, right, bottom means edge 0 in a failure message is the left edge and
// edge 3 the bottom.
std::vector<int32_t> Edges(const IntRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// A design edge on the display, rounded as layouts round their edges.
std::vector<int32_t> ScaledEdges(const IntRect& r, double scale) {
    // Each edge is scaled on its own and then rounded. At 120 dpi (scale 1.25) the heading's left
    // edge 24 becomes exactly 30. At 144 dpi (scale 1.5) the install button's left edge 217
    // becomes 325.5, and RoundEdge settles which pixel that is.
    return {RoundEdge(r.left * scale), RoundEdge(r.top * scale), RoundEdge(r.right * scale),
            RoundEdge(r.bottom * scale)};
}

// At 96 dpi every edge is exact. At another scale a layout rounds each edge
// once from its own fractions, not from the 96-dpi edge that was already
// rounded, so an edge may lie one pixel from the scaled design's; anything
// that ignored the scale (a margin, a weight, an outset) lies further off.
int32_t Tolerance(double scale) { return scale == 1.0 ? 0 : 1; }

// One pass over every design at the DPI the process was started with. Running at another DPI takes
// a separate run through at-dpi.
TEST(PageRects, EveryListedWidgetSitsWhereTheDesignPutsIt) {
    // Declared before the resource manager, so the folder outlives it and is removed only after
    // Release.
    ScratchFolder cache;
    RecordingLogger logger;
    // Made with new and freed with Release, not delete. One manager serves every design's view.
    CResourceManager* skin = new CResourceManager(&logger, cache.Folder());
    // Each design gets its own host window. The window and the view it owns are destroyed at the
    // end of each iteration, before the next design is built.
    for (const ViewDesign& design : Designs()) {
        CHostWindow window(design.width, design.height);
        // The window base has just published the display's scale.
        const double scale = CurrentUiScale();
        // Example: at TARVEL_TEST_DPI=120 the scale must be 1.25. A mismatch stops the test before
        // any rectangle is compared.
        ASSERT_DOUBLE_EQ(scale, AskedDpi() / 96.0) << design.name;
        // The view is built only after the window exists, because it takes the window's handle.
        window.view = design.build(window.Hwnd(), skin);
        ASSERT_TRUE(window.view) << design.name;
        for (const RectRow& row : design.rows) {
            // WidgetAt looks up by list position, so inserting a widget earlier in a design shifts
            // every later index.
            const IBaseResource* widget = window.view->WidgetAt(row.index);
            ASSERT_NE(widget, nullptr) << design.name << ": " << row.what;
            const std::vector<int32_t> got = Edges(widget->rect);
            const std::vector<int32_t> expected = ScaledEdges(row.rect, scale);
            // All four edges are checked with EXPECT rather than ASSERT, so one run reports every
            // wrong edge of every widget.
            for (size_t i = 0; i < got.size(); ++i) {
                // Example: at scale 1.25 an edge at 31 against an expected 30 passes. An edge at
                // 32 fails, and so does any difference at 96 dpi.
                EXPECT_LE(std::abs(got[i] - expected[i]), Tolerance(scale))
                    << design.name << ": " << row.what << " edge " << i << " is " << got[i] << ", the design's "
                    << expected[i] << " at scale " << scale;
            }
        }
    }
    // Reached only when no ASSERT above has ended the test early.
    skin->Release();
}

}  // namespace
