// Widgets drawn into a 32-bit DIB and checked pixel by pixel. The canvas
// starts fully transparent, so every pixel a widget leaves alone reads 0.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/ui/UiTestSupport.h"
#include "ui/ButtonResource.h"
#include "ui/CheckboxResource.h"
#include "ui/DibCanvas.h"
#include "ui/DrawPrimitives.h"
#include "ui/ImageResource.h"
#include "ui/LayoutResource.h"
#include "ui/ProgressResource.h"
#include "ui/SpacerResource.h"
#include "ui/TextResource.h"
#include "ui/UiScale.h"

namespace {

using uitest::Alpha;
using uitest::Hex;
using uitest::Near;

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// Gives each test a GDI+ session and a fresh 200 by 120 canvas. The destructor puts the UI scale
// back to 1.0, because the caption test changes that shared setting and later tests would
// otherwise draw at its last scale.
class Widgets : public uitest::GdiplusTest {
protected:
    ~Widgets() override { SetUiScale(1.0); }

    CDibCanvas canvas_{nullptr, 200, 120};

    // The same values go into every state slot, so the widget's state does not change what is
    // drawn.
    WidgetStyleSet Styles(uint32_t fill, int32_t radius = 0, int32_t borderWidth = 0, uint32_t border = kBlue) {
        WidgetStyleSet set;
        for (WidgetStyle& s : set) {
            s.fillColor = fill;
            s.cornerRadius = radius;
            s.borderWidth = borderWidth;
            s.borderColor = border;
        }
        return set;
    }
};

TEST_F(Widgets, FillCoversTheRectangleAndNothingElse) {
    ASSERT_TRUE(canvas_.IsValid());
    const WidgetStyleSet styles = Styles(kRed);
    CImageResource image(1, &styles, kTypeImage);
    image.SetRect(10, 10, 50, 30);
    image.Draw(canvas_.Dc());
    // Right and bottom edges are exclusive: the rect 10,10 to 50,30 fills 49,29 but leaves 51,20
    // and 30,31 untouched.
    for (auto [x, y] : {std::pair{10, 10}, {49, 29}, {30, 20}}) {
        EXPECT_TRUE(Near(canvas_.Pixel(x, y), kRed)) << x << "," << y << " " << Hex(canvas_.Pixel(x, y));
    }
    for (auto [x, y] : {std::pair{9, 20}, {51, 20}, {30, 31}, {100, 100}}) {
        EXPECT_EQ(Alpha(canvas_.Pixel(x, y)), 0) << x << "," << y;
    }
}

TEST_F(Widgets, HiddenAndDefaultTransparentWidgetsLeaveTheCanvasAlone) {
    // The default fill has zero alpha, so drawing it writes nothing visible.
    CImageResource plain(1, nullptr, kTypeImage);  // default fill 00FFFFFF
    plain.SetRect(0, 0, 100, 100);
    plain.Draw(canvas_.Dc());
    const WidgetStyleSet styles = Styles(kRed);
    CImageResource hidden(1, &styles, kTypeImage);
    hidden.SetRect(0, 0, 100, 100);
    hidden.visible = false;
    hidden.Draw(canvas_.Dc());
    EXPECT_EQ(Alpha(canvas_.Pixel(50, 50)), 0) << Hex(canvas_.Pixel(50, 50));
}

// With null styles the button uses its defaults, which give each of the four state slots its own
// fill.
TEST_F(Widgets, StateSelectsTheStyle) {
    CButtonResource button(7, L"", nullptr);
    button.SetRect(0, 0, 100, 40);
    const uint32_t expected[] = {0xFF4197FF, 0xFF62A6FB, 0xFF1873DE, 0xFFD8D8D8};
    for (int32_t state = 0; state < 4; ++state) {
        button.state = state;
        button.Draw(canvas_.Dc());
        EXPECT_TRUE(Near(canvas_.Pixel(50, 20), expected[state])) << state << " " << Hex(canvas_.Pixel(50, 20));
    }
}

TEST_F(Widgets, RoundedCornersLeaveTheCornerPixelsOut) {
    const WidgetStyleSet styles = Styles(kRed, 10);
    CImageResource image(1, &styles, kTypeImage);
    image.SetRect(0, 0, 60, 40);
    image.Draw(canvas_.Dc());
    EXPECT_EQ(Alpha(canvas_.Pixel(0, 0)), 0);
    EXPECT_EQ(Alpha(canvas_.Pixel(59, 39)), 0);
    EXPECT_TRUE(Near(canvas_.Pixel(30, 20), kRed));
    // Mid-edge pixels are inside the fill; only the corners are cut away by radius 10.
    EXPECT_TRUE(Near(canvas_.Pixel(30, 0), kRed)) << Hex(canvas_.Pixel(30, 0));
    EXPECT_TRUE(Near(canvas_.Pixel(30, 39), kRed)) << Hex(canvas_.Pixel(30, 39));
}

TEST_F(Widgets, RoundedBorderThickensInwardsPixelByPixel) {
    // Width 3, radius 4: five outlines stepping in one pixel at a time.
    const WidgetStyleSet styles = Styles(0x00FFFFFF, 4, 3, kBlue);
    CImageResource image(1, &styles, kTypeImage);
    image.SetRect(20, 20, 80, 60);
    image.Draw(canvas_.Dc());
    // The border is 3 pixels wide on a rect 20..80 by 20..60, so columns 20–22 and 77–79 are blue;
    // 40 of tolerance allows for anti-aliasing.
    for (int x : {20, 21, 22, 77, 78, 79}) {
        EXPECT_TRUE(Near(canvas_.Pixel(x, 40), kBlue, 40)) << x << " " << Hex(canvas_.Pixel(x, 40));
    }
    for (int y : {20, 21, 22, 57, 58, 59}) {
        EXPECT_TRUE(Near(canvas_.Pixel(50, y), kBlue, 40)) << y << " " << Hex(canvas_.Pixel(50, y));
    }
    // The fill is transparent, so a pixel just inside the border stays empty, as does the centre
    // and any pixel just outside the rect.
    for (auto [x, y] : {std::pair{24, 40}, {75, 40}, {50, 24}, {50, 55}, {50, 40}, {19, 40}, {80, 40}}) {
        EXPECT_EQ(Alpha(canvas_.Pixel(x, y)), 0) << x << "," << y << " " << Hex(canvas_.Pixel(x, y));
    }
}

TEST_F(Widgets, ProgressBarFillsItsShareOfTheTrack) {
    WidgetStyleSet styles = Styles(0xFFEEEEEE);
    styles[kStateNormal].textColor = kBlue;
    CProgressResource bar(&styles);
    // The bar is 300 wide on a 200-wide canvas; only its left part is sampled.
    bar.SetRect(0, 50, 300, 60);
    bar.SetPercent(33);
    EXPECT_EQ(bar.barRect.Width(), 99);
    bar.Draw(canvas_.Dc());
    EXPECT_TRUE(Near(canvas_.Pixel(90, 55), kBlue)) << Hex(canvas_.Pixel(90, 55));
    EXPECT_TRUE(Near(canvas_.Pixel(110, 55), 0xFFEEEEEE)) << Hex(canvas_.Pixel(110, 55));

    // At 0 percent no sliver of fill is drawn; the first column shows the track.
    bar.SetPercent(0);
    bar.Draw(canvas_.Dc());
    EXPECT_TRUE(Near(canvas_.Pixel(0, 55), 0xFFEEEEEE)) << Hex(canvas_.Pixel(0, 55));
}

TEST_F(Widgets, ImageIsScaledIntoItsFittedRectangle) {
    auto error = uitest::SkinPicture("error_icon.png");
    ASSERT_EQ(error->Width(), 40u);
    CImageResource image(1, nullptr, kTypeImage);
    image.SetImage(error.get());
    image.SetRect(0, 0, 160, 80);
    // A 40-wide picture fitted to 160 by 80 becomes 80 by 80, limited by the height, and is
    // centred across: (160 − 80) / 2 = 40.
    EXPECT_EQ(image.imageRect, (IntRect{40, 0, 120, 80}));
    image.Draw(canvas_.Dc());
    EXPECT_EQ(Alpha(canvas_.Pixel(20, 40)), 0);
    EXPECT_TRUE(Near(canvas_.Pixel(45, 40), 0xFFF25C54, 24)) << Hex(canvas_.Pixel(45, 40));
}

// Pictures are held premultiplied, the form GDI+ draws without converting;
// their soft edges must come out as the file's own.
TEST_F(Widgets, APictureDrawsAsItsFileDoes) {
    const std::wstring file = uitest::BuildTreePath("/generated/skin/error_icon.png");
    GdipImage asDecoded;
    ASSERT_EQ(Gdiplus::DllExports::GdipLoadImageFromFile(file.c_str(), asDecoded.Receive()), Gdiplus::Ok);
    CDibCanvas expected(nullptr, 40, 40);
    {
        // The scope ends the graphics object before the expected canvas's pixels are read.
        GdipGraphics graphics = CreateWidgetGraphics(expected.Dc());
        Gdiplus::DllExports::GdipDrawImageRectI(graphics.Get(), asDecoded.Get(), 0, 0, 40, 40);
    }
    CSkinImage held(file);
    Gdiplus::PixelFormat format = 0;
    ASSERT_EQ(Gdiplus::DllExports::GdipGetImagePixelFormat(held.Native(), &format), Gdiplus::Ok);
    EXPECT_EQ(format, PixelFormat32bppPARGB);
    CImageResource image(1, nullptr, kTypeImage);
    image.SetImage(&held);
    image.SetRect(0, 0, 40, 40);
    CDibCanvas drawn(nullptr, 40, 40);
    image.Draw(drawn.Dc());

    // Counts partly transparent pixels in the reference, so the test fails if the picture has no
    // soft edges for the comparison to check.
    int softEdges = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const uint32_t want = expected.Pixel(x, y);
            softEdges += Alpha(want) > 0 && Alpha(want) < 255;
            ASSERT_TRUE(Near(drawn.Pixel(x, y), want, 2))
                << x << "," << y << " " << Hex(drawn.Pixel(x, y)) << " " << Hex(want);
        }
    }
    EXPECT_GT(softEdges, 0) << "the picture shows no soft edge";
}

TEST_F(Widgets, ButtonIconSitsAtItsEdgeWithTheCaptionBeside) {
    auto icon = uitest::SkinPicture("main_checkbox_select.png");  // 14 x 14
    CButtonResource button(4, L"Go", nullptr);
    button.SetStateImage(kStateNormal, icon.get());
    // The icon rect is worked out in SetRect, so the style change below needs a second SetRect
    // before iconRect moves to 120 − 14 = 106.
    button.SetRect(0, 0, 120, 14);
    EXPECT_EQ(button.iconRect, (IntRect{0, 0, 14, 14}));
    button.styles[kStateNormal].imageOnRight = 1;
    button.SetRect(0, 0, 120, 14);
    EXPECT_EQ(button.iconRect, (IntRect{106, 0, 120, 14}));
    // The icon of a state without its own picture is not drawn.
    button.state = kStateHover;
    button.Draw(canvas_.Dc());
    // Hover has no picture, so the icon's spot shows the default hover fill.
    EXPECT_TRUE(Near(canvas_.Pixel(112, 7), 0xFF62A6FB)) << Hex(canvas_.Pixel(112, 7));
    button.state = kStateNormal;
    button.Draw(canvas_.Dc());
    EXPECT_TRUE(Near(canvas_.Pixel(108, 11), 0xFF00CB87, 24)) << Hex(canvas_.Pixel(108, 11));
}

TEST_F(Widgets, CheckboxShowsTheBoxOfItsSelection) {
    auto on = uitest::SkinPicture("main_checkbox_select.png");
    auto off = uitest::SkinPicture("main_checkbox_deselect.png");
    CCheckboxResource box(6, nullptr, L"", on.get(), off.get());
    box.SetRect(0, 0, 100, 14);
    EXPECT_EQ(box.boxRect, (IntRect{0, 0, 14, 14}));
    box.Draw(canvas_.Dc());
    // A new checkbox starts selected and shows the "on" picture; setting selected to 0 switches to
    // the other.
    EXPECT_TRUE(Near(canvas_.Pixel(2, 11), 0xFF00CB87, 24)) << Hex(canvas_.Pixel(2, 11));
    box.selected = 0;
    box.Draw(canvas_.Dc());
    EXPECT_TRUE(Near(canvas_.Pixel(7, 7), 0xFFFFFFFF, 24)) << Hex(canvas_.Pixel(7, 7));
}

TEST_F(Widgets, FontStyleAndFallback) {
    struct Case {
        bool bold, underline;
        INT style;
    };
    const Case cases[] = {
        {true, true, Gdiplus::FontStyleBold},  // bold wins, no underline
        {false, true, Gdiplus::FontStyleUnderline},
        {false, false, Gdiplus::FontStyleRegular},
    };
    for (const Case& c : cases) {
        WidgetStyle style;
        style.bold = c.bold;
        style.underline = c.underline;
        style.fontSize = 14;
        // The size is the style's size times the scale: 14 × 1.5 = 21.
        GdipFont font = CreateStyleFont(style, 1.5);
        ASSERT_TRUE(font);
        INT fontStyle = -1;
        Gdiplus::REAL size = 0;
        Gdiplus::DllExports::GdipGetFontStyle(font.Get(), &fontStyle);
        Gdiplus::DllExports::GdipGetFontSize(font.Get(), &size);
        EXPECT_EQ(fontStyle, c.style);
        EXPECT_FLOAT_EQ(size, 21.0f);
    }
    EXPECT_EQ(WidgetStyle().fontFamily, L"Microsoft Yahei");

    // A missing family falls back to the generic sans-serif one, when the
    // system has it (this Wine prefix has none: then nothing is drawn).
    Gdiplus::GpFontFamily* generic = nullptr;
    // The expected result depends on whether this system supplies a generic sans-serif family.
    const bool haveGeneric = Gdiplus::DllExports::GdipGetGenericFontFamilySansSerif(&generic) == Gdiplus::Ok;
    WidgetStyle missing;
    missing.fontFamily = L"No Such Family 7";
    EXPECT_EQ(static_cast<bool>(CreateStyleFont(missing, 1.0)), haveGeneric);
}

// Glyphs filled as paths write real alpha: text stays visible on a layered
// window, where the canvas around it is fully transparent.
TEST_F(Widgets, TextDrawsOpaqueGlyphsOnATransparentCanvas) {
    // Run once underlined without bold and once bold without underline, so both text paths must
    // leave more than 100 pixels of opaque blue.
    for (bool underline : {false, true}) {
        CDibCanvas canvas(nullptr, 200, 60);
        WidgetStyleSet styles;
        styles[kStateNormal].fontSize = 40;
        styles[kStateNormal].textColor = kBlue;
        styles[kStateNormal].underline = underline;
        styles[kStateNormal].bold = !underline;
        CTextResource text(5, &styles, L"\x2588\x2588\x2588");
        text.SetRect(0, 0, 200, 60);
        text.Draw(canvas.Dc());
        int inked = 0;
        for (int x = 0; x < 200; ++x) {
            for (int y = 0; y < 60; ++y)
                inked += Near(canvas.Pixel(x, y), kBlue, 16) ? 1 : 0;
        }
        EXPECT_GT(inked, 100) << "underline " << underline;
    }
}

// The first and last rows inside rect holding ink near colour, or false.
bool InkRows(const CDibCanvas& canvas, const IntRect& rect, uint32_t colour, int32_t& top, int32_t& bottom) {
    // Each row stops at its first matching pixel; tolerance 96 also counts anti-aliased edges as
    // ink.
    top = bottom = -1;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        for (int32_t x = rect.left; x < rect.right; ++x) {
            if (!Near(canvas.Pixel(x, y), colour, 96)) continue;
            if (top < 0) top = y;
            bottom = y;
            break;
        }
    }
    return top >= 0;
}

// Wine lays glyph paths out from the top whatever the format asks: the
// caption's ink is centred from its own bounds, on every system alike.
TEST_F(Widgets, CaptionInkIsCentredInItsButton) {
    struct Case {
        const wchar_t* caption;
        uint32_t fontSize;
        double scale;
        int32_t height;
        bool underline;
    };
    const Case cases[] = {
        {L"立即安装", 16, 1.0, 48, false},  // the install button's caption
        {L"确认", 14, 1.5, 30, false},      // a dialog button at 144 dpi
        {L"Tarvel", 15, 1.0, 36, false},    // Latin capitals and ascenders
        {L"xo", 20, 1.25, 60, false},       // x-height only: the ink, not the line, is centred
        {L"稍后安装", 15, 1.0, 36, true},   // underlined: drawn as text, centred by GDI+ itself
    };
    for (const Case& c : cases) {
        // A global setting, put back to 1.0 by the fixture's destructor.
        SetUiScale(c.scale);
        CDibCanvas canvas(nullptr, 240, 100);
        WidgetStyleSet styles = CButtonResource::DefaultStyles();
        for (WidgetStyle& s : styles) {
            s.fontSize = c.fontSize;
            s.underline = c.underline;
        }
        CButtonResource button(3, c.caption, &styles);
        button.SetRect(10, 20, 230, 20 + c.height);
        button.Draw(canvas.Dc());
        // Inside the rounded corners: the fill's edge is no ink.
        const IntRect inside{button.rect.left + 4, button.rect.top, button.rect.right - 4, button.rect.bottom};
        int32_t top = 0, bottom = 0;
        ASSERT_TRUE(InkRows(canvas, inside, 0xFFFFFFFF, top, bottom)) << WideToUtf8(c.caption);
        // bottom is the last inked row, so one is added: a button at rows 20..68 has its middle at
        // 44, and ink on rows 38..49 gives (38 + 49 + 1) / 2 = 44.
        const double inkMiddle = (top + bottom + 1) / 2.0;
        const double buttonMiddle = (button.rect.top + button.rect.bottom) / 2.0;
        EXPECT_NEAR(inkMiddle, buttonMiddle, c.underline ? 2.0 : 1.0)
            << WideToUtf8(c.caption) << " ink rows " << top << ".." << bottom;
    }
}

// Runs of rows holding ink (alpha above a third) inside rect, top to bottom.
std::vector<std::pair<int32_t, int32_t>> InkBands(const CDibCanvas& canvas, const IntRect& rect) {
    // A band is a run of consecutive rows where some pixel has alpha above 85; a new band starts
    // each time an inked row follows an empty one.
    std::vector<std::pair<int32_t, int32_t>> bands;
    bool inBand = false;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        bool inked = false;
        for (int32_t x = rect.left; x < rect.right && !inked; ++x)
            inked = Alpha(canvas.Pixel(x, y)) > 85;
        if (inked && !inBand) bands.push_back({y, y});
        if (inked) bands.back().second = y;
        inBand = inked;
    }
    return bands;
}

// GDI+ under Wine neither wraps Chinese nor draws a glyph path past its first
// line: the widget breaks long text itself, alike on every system.
TEST_F(Widgets, LongTextWrapsIntoLinesInsideItsRectangle) {
    struct Case {
        const wchar_t* text;
        IntRect rect;
        int32_t vAlign;
        size_t lines;
    };
    const Case cases[] = {
        // The dialogs' messages in their text widget: 28 and 44 characters.
        {L"安装尚未开始，关闭窗口会取消安装，点击“取消”后继续安装。", {71, 86, 376, 145}, kAlignNear, 2},
        {L"检测到配置环境存在一些问题，不过不用担心，已为您准备好安装包可供安装，是否确认手动安装？",
         {71, 86, 376, 145},
         kAlignNear,
         3},
        {L"Tarvel is ready to install on this computer", {40, 10, 200, 110}, kAlignCentre, 2},
        {L"确定要取消安装吗？", {71, 46, 376, 86}, kAlignCentre, 1},
    };
    for (const Case& c : cases) {
        CDibCanvas canvas(nullptr, 420, 160);
        WidgetStyleSet styles;
        styles[kStateNormal].textColor = 0xFF171C1B;
        styles[kStateNormal].fontSize = 14;
        styles[kStateNormal].vAlign = c.vAlign;
        CTextResource text(4, &styles, c.text);
        text.SetRect(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        text.Draw(canvas.Dc());

        const auto bands = InkBands(canvas, c.rect);
        std::string rows;
        for (const auto& band : bands)
            rows += " " + std::to_string(band.first) + ".." + std::to_string(band.second);
        ASSERT_EQ(bands.size(), c.lines) << WideToUtf8(c.text) << rows;
        // No ink outside the widget: every line fits its width.
        const IntRect whole{0, 0, canvas.Width(), canvas.Height()};
        int outside = 0;
        for (int32_t y = 0; y < whole.bottom; ++y) {
            for (int32_t x = 0; x < whole.right; ++x)
                outside += !c.rect.Contains(x, y) && Alpha(canvas.Pixel(x, y)) != 0;
        }
        EXPECT_EQ(outside, 0) << WideToUtf8(c.text);
        if (c.vAlign == kAlignCentre) {
            const int32_t above = bands.front().first - c.rect.top;
            // rect.bottom is exclusive, so the last row inside is bottom − 1.
            const int32_t below = c.rect.bottom - 1 - bands.back().second;
            EXPECT_NEAR(above, below, 8) << WideToUtf8(c.text);
        } else {
            // Near alignment: the first line starts within 6 rows of the top.
            EXPECT_LT(bands.front().first - c.rect.top, 6) << WideToUtf8(c.text);
        }
    }
}

TEST_F(Widgets, LayoutPlacesChildrenAndItsBackground) {
    CLayoutResource root(1, 1);
    root.geometry.marginTop = 24;
    root.geometry.marginBottom = 24;
    CImageResource background(0, nullptr, kTypeBackground);
    CSpacerResource top;
    CImageResource middle(2, nullptr, kTypeImage);
    CSpacerResource bottom;
    root.SetBackground(&background);
    root.AddChild(&top, 4);
    root.AddChild(&middle, 27);
    root.AddChild(&bottom, 4);
    ASSERT_TRUE(root.SetRect(0, 0, 600, 400));
    // Margins leave rows 24..376, 352 rows shared 4:27:4, which gives 40, 272 and 40.
    EXPECT_EQ(top.rect, (IntRect{0, 24, 600, 64}));
    EXPECT_EQ(middle.rect, (IntRect{0, 64, 600, 336}));
    EXPECT_EQ(bottom.rect, (IntRect{0, 336, 600, 376}));
    EXPECT_EQ(background.rect, (IntRect{0, 0, 600, 400}));

    // Too small: nothing moves, the children keep their earlier rectangles.
    CImageResource fresh(3, nullptr, kTypeImage);
    CLayoutResource tiny(2, 1);
    tiny.geometry.spacing = 10;
    tiny.AddChild(&fresh, 1);
    tiny.AddChild(&top, 1);
    tiny.AddChild(&bottom, 1);
    tiny.SetBackground(&background);
    // Two gaps of 10 already take 20 of the 22 by 10 rect, so SetRect fails and places nothing.
    EXPECT_FALSE(tiny.SetRect(0, 0, 22, 10));
    // The unplaced widget keeps its starting rect, and the background keeps the rect from the
    // first layout.
    EXPECT_EQ(fresh.rect, (IntRect{0, 0, 50, 20}));
    EXPECT_EQ(background.rect, (IntRect{0, 0, 600, 400}));
}

TEST_F(Widgets, AspectAndOutsetApplyWhenPlaced) {
    CImageResource square(1, nullptr, kTypeImage);
    square.aspectRatio = 1.0;
    square.SetRect(0, 0, 40, 20);
    // An aspect ratio of 1 centres a 20 by 20 square in the 40 by 20 rect; an outset of -4 moves
    // every edge 4 inward.
    EXPECT_EQ(square.rect, (IntRect{10, 0, 30, 20}));
    CImageResource inset(1, nullptr, kTypeImage);
    inset.outsetX = -4;
    inset.outsetY = -4;
    inset.SetRect(0, 0, 40, 20);
    EXPECT_EQ(inset.rect, (IntRect{4, 4, 36, 16}));
}

}  // namespace
