/*
 * Unit tests for pure geometry helpers: splitting a rectangle among weighted children, outsets,
 * aspect and image fitting, icon and caption placement, ink alignment, progress bars, display
 * scale and centring, rounded-corner arcs, borders, line breaking and line stacking. Each test
 * feeds fixed numbers and compares whole results, so the expected values also record the rounding
 * and clamping rules. The line-breaking tests use a fake measure where each UTF-16 code unit is 10
 * pixels wide, so widths can be worked out by hand. No test shares state with another.
 */
#include "ui/LayoutMath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "ui/WidgetStyle.h"

namespace {

using Slots = std::vector<IntRect>;

TEST(LayoutMath, VerticalLayoutRoundsEachEdgeOnItsOwn) {
    // unit = (400 - 24 - 24) / 35: heights of about 40.2, 271.5 and 40.2.
    LayoutGeometry geometry{1, 0, 24, 0, 24, 0};
    Slots slots;
    ASSERT_TRUE(ComputeLayoutSlots(geometry, {0, 0, 600, 400}, 3, {4, 27, 4}, 1.0, slots));
    // Edges come from the running weight total, not from summed rounded heights: 24 + 4 × 352/35 =
    // 64.2 gives 64, 24 + 31 × 352/35 = 335.8 gives 336, and the last edge lands exactly on 376.
    EXPECT_EQ(slots, (Slots{{0, 24, 600, 64}, {0, 64, 600, 336}, {0, 336, 600, 376}}));
    const double unit = 352.0 / 35;
    EXPECT_NEAR(4 * unit, 40.2, 0.05);
    EXPECT_NEAR(27 * unit, 271.5, 0.05);
}

TEST(LayoutMath, HorizontalLayoutAppliesScaledMarginsAndSpacing) {
    // At scale 1.5: margins 15/3/7.5/1.5, spacing 15; unit = (300 - 22.5 - 15) / 3.
    LayoutGeometry geometry{2, 10, 2, 5, 1, 10};
    Slots slots;
    // The cases agree with geometry fields being orientation, left, top, right, bottom margins and
    // spacing, each times the scale. Left edge 100 + 15 = 115, first width 87.5 ends at 202.5 and
    // rounds to 203, then spacing moves to 217.5 and 218, and 392.5 rounds to 393; the bottom 90 −
    // 1.5 = 88.5 rounds to 89.
    ASSERT_TRUE(ComputeLayoutSlots(geometry, {100, 50, 400, 90}, 2, {1, 2}, 1.5, slots));
    EXPECT_EQ(slots, (Slots{{115, 53, 203, 89}, {218, 53, 393, 89}}));
}

TEST(LayoutMath, LayoutMinimumSizeAndRefusals) {
    struct Case {
        const char* what;
        LayoutGeometry geometry;
        IntRect rect;
        size_t children;
        std::vector<uint32_t> weights;
        bool placed;
        size_t slotCount;
    };
    // Each child needs at least one pixel, so three children with spacing 10 need 23 pixels plus
    // margins 2 and 3, which is 28. A refusal leaves the slots empty, while an unknown orientation
    // succeeds with no slots.
    const Case cases[] = {
        // Three children, spacing 10: 3 + 2 * 10 = 23 pixels plus the margins.
        {"exactly the minimum width", {2, 2, 0, 3, 0, 10}, {0, 0, 28, 10}, 3, {1, 1, 1}, true, 3},
        {"one pixel narrower", {2, 2, 0, 3, 0, 10}, {0, 0, 27, 10}, 3, {1, 1, 1}, false, 0},
        {"across smaller than its margins", {1, 6, 0, 6, 0, 0}, {0, 0, 11, 100}, 1, {1}, false, 0},
        {"weights and children differ", {1}, {0, 0, 100, 100}, 2, {1}, false, 0},
        {"no children", {1}, {0, 0, 100, 100}, 0, {}, false, 0},
        {"zero total weight", {2}, {0, 0, 100, 100}, 2, {0, 0}, false, 0},
        {"other orientation places nothing", {3}, {0, 0, 100, 100}, 2, {1, 1}, true, 0},
    };
    for (const Case& c : cases) {
        Slots slots;
        EXPECT_EQ(ComputeLayoutSlots(c.geometry, c.rect, c.children, c.weights, 1.0, slots), c.placed) << c.what;
        EXPECT_EQ(slots.size(), c.slotCount) << c.what;
    }
}

TEST(LayoutMath, ZeroWeightChildGetsAnEmptySlot) {
    Slots slots;
    // Two gaps of 4 leave 96 pixels for weight 2, so each weighted child gets 48; the zero-weight
    // child still has its spacing on both sides and a zero-width slot at 52.
    ASSERT_TRUE(ComputeLayoutSlots({2, 0, 0, 0, 0, 4}, {0, 0, 104, 10}, 3, {1, 0, 1}, 1.0, slots));
    EXPECT_EQ(slots, (Slots{{0, 0, 48, 10}, {52, 0, 52, 10}, {56, 0, 104, 10}}));
}

TEST(LayoutMath, OutsetAndAspect) {
    EXPECT_EQ(ApplyOutset({10, 10, 50, 30}, -4, -4, 1.0), (IntRect{14, 14, 46, 26}));
    // A negative outset shrinks the rectangle; at scale 1.5 the −4 becomes −6 on each side.
    EXPECT_EQ(ApplyOutset({10, 10, 50, 30}, -4, 0, 1.5), (IntRect{16, 10, 44, 30}));
    // At scale 1.5 the outsets 4.5 and 1.5 move each side by 4 and 1, so the half is dropped.
    EXPECT_EQ(ApplyOutset({10, 10, 50, 30}, 3, 1, 1.5), (IntRect{6, 9, 54, 31}));
    // The largest centred box with width over height equal to the aspect: a 40 × 20 slot at aspect
    // 1 keeps 20 × 20 starting at 10.
    EXPECT_EQ(FitAspect({0, 0, 40, 20}, 1.0), (IntRect{10, 0, 30, 20}));
    // Vertical centring of 20 in 41 leaves a top of 10.5, which rounds to 11.
    EXPECT_EQ(FitAspect({0, 0, 20, 41}, 1.0), (IntRect{0, 11, 20, 31}));
    EXPECT_EQ(FitAspect({0, 0, 300, 100}, 2.0), (IntRect{50, 0, 250, 100}));
    // A near-zero aspect leaves the rectangle as it was.
    EXPECT_EQ(FitAspect({0, 0, 40, 20}, 1e-9), (IntRect{0, 0, 40, 20}));
}

TEST(LayoutMath, ImageFitScalesEntirelyInsideCentred) {
    struct Case {
        IntRect rect;
        uint32_t iw, ih;
        IntRect expected;
    };
    const Case cases[] = {
        {{0, 0, 600, 400}, 600, 400, {0, 0, 600, 400}},
        {{0, 0, 600, 400}, 100, 100, {100, 0, 500, 400}},  // wider slot: height decides
        {{0, 0, 200, 400}, 100, 50, {0, 150, 200, 250}},   // taller slot: width decides
        {{10, 20, 31, 41}, 40, 20, {10, 25, 31, 36}},      // each edge rounded on its own
        {{0, 0, 560, 280}, 1120, 560, {0, 0, 560, 280}},
    };
    for (const Case& c : cases) {
        IntRect out;
        ASSERT_TRUE(FitImage(c.rect, c.iw, c.ih, out));
        EXPECT_EQ(out, c.expected);
    }
    IntRect untouched{1, 2, 3, 4};
    // A zero image dimension fails and leaves the output untouched.
    EXPECT_FALSE(FitImage({0, 0, 10, 10}, 0, 5, untouched));
    EXPECT_EQ(untouched, (IntRect{1, 2, 3, 4}));
}

TEST(LayoutMath, IconSitsAgainstItsEdgeAndCaptionTakesTheRest) {
    IntRect icon;
    ASSERT_TRUE(PlacePicture({0, 0, 120, 20}, 20, 20, false, icon));
    EXPECT_EQ(icon, (IntRect{0, 0, 20, 20}));
    const TextBox left = CaptionBox({0, 0, 120, 20}, icon.Width(), false);
    // The caption starts three pixels after a left icon: 20 + 3 = 23, leaving 120 − 23 = 97.
    EXPECT_DOUBLE_EQ(left.x, 23);
    EXPECT_DOUBLE_EQ(left.width, 97);

    ASSERT_TRUE(PlacePicture({100, 10, 220, 30}, 20, 20, true, icon));
    EXPECT_EQ(icon, (IntRect{200, 10, 220, 30}));
    const TextBox right = CaptionBox({100, 10, 220, 30}, icon.Width(), true);
    // With the icon on the right the caption keeps the left edge and ends three pixels before the
    // icon.
    EXPECT_DOUBLE_EQ(right.x, 100);
    EXPECT_DOUBLE_EQ(right.width, 97);

    // A picture taller than the slot is scaled down with it.
    ASSERT_TRUE(PlacePicture({0, 0, 100, 10}, 16, 32, false, icon));
    // A 16 × 32 picture in a 10-pixel-high slot scales by 10/32, giving 5 × 10.
    EXPECT_EQ(icon, (IntRect{0, 0, 5, 10}));

    const TextBox narrow = CaptionBox({0, 0, 3, 20}, 2, false);
    // When the three-pixel gap does not fit, the caption gets what is left after the icon, here
    // one pixel.
    EXPECT_DOUBLE_EQ(narrow.x, 2);
    EXPECT_DOUBLE_EQ(narrow.width, 1);
    const TextBox plain = CaptionBox({5, 6, 50, 26}, 0, false);
    EXPECT_DOUBLE_EQ(plain.x, 5);
    EXPECT_DOUBLE_EQ(plain.width, 45);
}

TEST(LayoutMath, InkMovesToTheAskedLine) {
    struct Case {
        const char* what;
        int32_t vAlign;
        double inkTop, inkHeight;
        double shift;
    };
    // A box 40 pixels high from y = 10; ink 12 pixels high found at y = 14.
    const Case cases[] = {
        {"centre: ink middle on the box middle", kAlignCentre, 14, 12, 30 - 20},
        {"far: ink bottom on the box bottom", kAlignFar, 14, 12, 50 - 26},
        {"near keeps the layout's top", kAlignNear, 14, 12, 0},
        {"an unknown alignment keeps it too", 7, 14, 12, 0},
        {"no ink", kAlignCentre, 0, 0, 0},
        {"ink taller than the box overflows evenly", kAlignCentre, 10, 60, -10},
        {"not a number", kAlignCentre, std::numeric_limits<double>::quiet_NaN(), 12, 0},
    };
    const TextBox box{5, 10, 100, 40};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(AlignInk(box, c.inkTop, c.inkHeight, c.vAlign), c.shift) << c.what;
    }
}

TEST(LayoutMath, ProgressBarWidth) {
    // The bar width is the track width times the percentage over 100, floored: 300 × 33 / 100 = 99
    // ends at 109.
    EXPECT_EQ(PlaceBar({10, 5, 310, 15}, 33), (IntRect{10, 5, 109, 15}));
    EXPECT_EQ(PlaceBar({10, 5, 310, 15}, 0), (IntRect{10, 5, 10, 15}));
    EXPECT_EQ(PlaceBar({10, 5, 310, 15}, 100), (IntRect{10, 5, 310, 15}));
    // 7 × 50 / 100 = 3.5 floors to 3.
    EXPECT_EQ(PlaceBar({0, 0, 7, 1}, 50), (IntRect{0, 0, 3, 1}));  // floor
    // A percentage past the end never draws outside the track.
    EXPECT_EQ(PlaceBar({10, 5, 310, 15}, 250), (IntRect{10, 5, 310, 15}));
}

TEST(LayoutMath, ScaleRule) {
    struct Case {
        const char* what;
        int64_t workW, workH;
        uint32_t dw, dh;
        double dpi;
        ScaledSize expected;
    };
    const Case cases[] = {
        {"96 dpi landscape", 1920, 1040, 600, 400, 1.0, {600, 400, 1.0}},
        {"144 dpi landscape", 1920, 1040, 600, 400, 1.5, {900, 600, 1.5}},
        {"below 96 dpi keeps the design size", 1920, 1040, 600, 400, 0.75, {600, 400, 1.0}},
        {"portrait follows the width", 1040, 1920, 600, 400, 1.25, {750, 500, 1.25}},
        {"portrait dialog at 144 dpi", 800, 1200, 400, 200, 1.5, {600, 300, 1.5}},
        {"square work area counts as portrait", 1000, 1000, 400, 200, 2.0, {800, 400, 2.0}},
    };
    for (const Case& c : cases) {
        const ScaledSize s = ComputeScaledSize(c.workW, c.workH, c.dw, c.dh, c.dpi);
        EXPECT_DOUBLE_EQ(s.width, c.expected.width) << c.what;
        EXPECT_DOUBLE_EQ(s.height, c.expected.height) << c.what;
        EXPECT_DOUBLE_EQ(s.scale, c.expected.scale) << c.what;
    }
}

TEST(LayoutMath, DpiFactorAndCentring) {
    EXPECT_DOUBLE_EQ(DpiFactorFromCaps(1920, 1920, 96), 1.0);
    EXPECT_DOUBLE_EQ(DpiFactorFromCaps(1920, 1920, 144), 1.5);
    // The cases agree with the DPI over 96 times the ratio of the first two values, and with that
    // ratio dropped when the second value is zero.
    EXPECT_DOUBLE_EQ(DpiFactorFromCaps(2880, 1920, 96), 1.5);  // the system scales the process
    EXPECT_DOUBLE_EQ(DpiFactorFromCaps(1920, 0, 120), 1.25);

    int32_t x = 0, y = 0;
    CenteredOrigin({0, 0, 1920, 1040}, 600, 400, x, y);
    EXPECT_EQ(x, 660);
    EXPECT_EQ(y, 320);
    // 1023 / 2 halves to 511 and 900.4 / 2 = 450.2 gives 450; 767 / 2 gives 383 and 600.5 / 2
    // gives 300.
    CenteredOrigin({0, 0, 1023, 767}, 900.4, 600.5, x, y);
    EXPECT_EQ(x, 511 - 450);
    EXPECT_EQ(y, 383 - 300);
}

TEST(LayoutMath, RoundedArcs) {
    // The argument is a diameter; the arcs go top-left, top-right, bottom-right, bottom-left, and
    // the first starts at 180 degrees.
    const auto arcs = RoundedArcs({0, 0, 100, 40}, 8);
    EXPECT_EQ(arcs[0].x, 0);
    EXPECT_EQ(arcs[0].width, 8);
    EXPECT_EQ(arcs[0].startAngle, 180);
    EXPECT_EQ(arcs[1].x, 91);  // 100 - 8 - 1
    EXPECT_EQ(arcs[2].y, 31);
    EXPECT_EQ(arcs[3].startAngle, 90);

    // Diameter 20: the three later arcs are 21 wide and start one pixel earlier.
    const auto wide = RoundedArcs({0, 0, 100, 40}, 20);
    EXPECT_EQ(wide[0].width, 20);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(wide[i].width, 21) << i;
    EXPECT_EQ(wide[1].x, 78);  // 99 - 20 - 1
    EXPECT_EQ(wide[2].y, 18);  // 39 - 20 - 1
    // The top-right arc of the wide set spans 78 to 99, ending one pixel inside the box's right
    // edge.
    EXPECT_EQ(wide[1].x + wide[1].width, 99);

    // The diameter is clamped to the box: a radius of 100 on a 300 x 12 bar.
    const auto pill = RoundedArcs({0, 0, 300, 12}, 200);
    // The diameter is clamped to the box's smaller side, 12, so the top-right arc starts at 300 −
    // 12 − 1 = 287.
    EXPECT_EQ(pill[0].width, 12);
    EXPECT_EQ(pill[1].x, 287);
}

TEST(LayoutMath, BorderThickensInwards) {
    const auto outlines = BorderOutlines({0, 0, 40, 30}, 3);
    ASSERT_EQ(outlines.size(), 5u);
    // A thickness of 3 gives 2 × 3 − 1 outlines, each moving one edge pair one pixel further in,
    // first the sides and then the top and bottom.
    const FloatBox expected[] = {{0, 0, 40, 30}, {1, 0, 38, 30}, {1, 1, 38, 28}, {2, 1, 36, 28}, {2, 2, 36, 26}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(outlines[i].x, expected[i].x) << i;
        EXPECT_EQ(outlines[i].y, expected[i].y) << i;
        EXPECT_EQ(outlines[i].width, expected[i].width) << i;
        EXPECT_EQ(outlines[i].height, expected[i].height) << i;
    }
    EXPECT_TRUE(BorderOutlines({0, 0, 40, 30}, 0).empty());
    // A border wider than the box stops at its middle instead of allocating without end.
    EXPECT_LE(BorderOutlines({0, 0, 10, 10}, std::numeric_limits<int32_t>::max()).size(), 12u);
}

// Every code unit 10 pixels wide: a line of maxWidth 60 holds six.
RunMeasure Monospace(int* calls = nullptr) {
    // Counts every measurement call when given a counter, so tests can bound how often the breaker
    // measures.
    return [calls](size_t, size_t length) {
        if (calls != nullptr) ++*calls;
        return 10.0 * static_cast<double>(length);
    };
}

std::vector<std::wstring> Lines(std::wstring_view text, double maxWidth) {
    std::vector<std::wstring> out;
    // Spans are start and length into the original text, so each line is cut out of it directly.
    for (const LineSpan& line : BreakLines(text, maxWidth, Monospace()))
        out.emplace_back(text.substr(line.start, line.length));
    return out;
}

TEST(LayoutMath, LinesBreakBetweenIdeographsAndAtSpaces) {
    struct Case {
        const char* what;
        const wchar_t* text;
        double maxWidth;
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        {"a comma never starts a line",
         L"安装尚未开始，关闭窗口会取消安装",
         60,
         {L"安装尚未开", L"始，关闭窗口", L"会取消安装"}},
        {"an opening quote never ends one", L"点击“确认”", 30, {L"点击", L"“确", L"认”"}},
        {"Latin at spaces, which belong to no line",
         L"Tarvel is  ready to install",
         100,
         {L"Tarvel is", L"ready to", L"install"}},
        {"Latin next to Chinese", L"使用Tarvel安装", 70, {L"使用", L"Tarvel安", L"装"}},
        {"a word wider than a line is cut", L"abcdefghijkl", 50, {L"abcde", L"fghij", L"kl"}},
        {"line feeds always end a line", L"one\n\ntwo\r\nthree", 1000, {L"one", L"", L"two", L"three"}},
        {"a text that fits stays whole", L"确定要取消安装吗？", 90, {L"确定要取消安装吗？"}},
        {"nothing fits: one character a line", L"网络 ab", -1, {L"网", L"络", L"a", L"b"}},
        {"empty text has no line", L"", 100, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lines(c.text, c.maxWidth), c.lines) << c.what;
    }
}

TEST(LayoutMath, LineBreakingKeepsSurrogatePairsAndMeasuresSparingly) {
    // U+1F600 as UTF-16: no line may end between its halves, even when the
    // pair alone is wider than a line.
    const std::wstring text =
        L"a\xD83D\xDE00"
        L"b";
    const std::vector<LineSpan> lines = BreakLines(text, 15, Monospace());
    // The width of 15 holds one code unit, yet the pair stays together as the two-unit span
    // starting at 1.
    EXPECT_EQ(lines, (std::vector<LineSpan>{{0, 1}, {1, 2}, {3, 1}}));

    // A dialog message of 44 ideographs in lines of 21: a handful of
    // measurements per line, not one per character.
    const std::wstring message(44, L'\x5B89');
    int calls = 0;
    const std::vector<LineSpan> broken = BreakLines(message, 210, Monospace(&calls));
    EXPECT_EQ(broken, (std::vector<LineSpan>{{0, 21}, {21, 21}, {42, 2}}));
    // Three lines of 21 out of 44 must take at most 20 measurement calls in all.
    EXPECT_LE(calls, 20);
}

TEST(LayoutMath, StackedLinesSitWhereTheAlignmentAsks) {
    const TextBox box{10, 100, 300, 70};
    const auto tops = [](const std::vector<TextBox>& boxes) {
        std::vector<double> out;
        for (const TextBox& b : boxes)
            out.push_back(b.y);
        return out;
    };
    EXPECT_EQ(tops(StackLines(box, 3, 20, kAlignNear)), (std::vector<double>{100, 120, 140}));
    // Three 20-pixel lines fill 60 of the 70-pixel box; centring adds half the remaining 10, far
    // adds all of it.
    EXPECT_EQ(tops(StackLines(box, 3, 20, kAlignCentre)), (std::vector<double>{105, 125, 145}));
    EXPECT_EQ(tops(StackLines(box, 3, 20, kAlignFar)), (std::vector<double>{110, 130, 150}));
    // Lines below the box are left out, never the first.
    EXPECT_EQ(tops(StackLines(box, 5, 20, kAlignNear)), (std::vector<double>{100, 120, 140}));
    // The cases agree with keeping as many whole lines as fit, at least one, and then aligning
    // that block: one 200-pixel line centred gives 100 + (70 − 200) / 2 = 35.
    EXPECT_EQ(tops(StackLines(box, 2, 200, kAlignCentre)), (std::vector<double>{100 - 65}));
    EXPECT_EQ(StackLines(box, 2, 0, kAlignNear).size(), 1u);
    EXPECT_TRUE(StackLines(box, 0, 20, kAlignNear).empty());
    EXPECT_EQ(StackLines(box, 3, 20, kAlignNear)[1].height, 20);
}

TEST(LayoutMath, DialogCentresOverItsOwnerInsideTheWorkArea) {
    const IntRect work{0, 0, 1920, 1040};
    struct Case {
        const char* what;
        IntRect owner;
        IntRect placed;
    };
    const Case cases[] = {
        {"inside", {100, 100, 700, 500}, {200, 200, 600, 400}},
        {"odd differences halve towards zero", {0, 0, 601, 401}, {100, 100, 500, 300}},
        {"owner off the right edge", {1700, 100, 2300, 500}, {1520, 200, 1920, 400}},
        {"owner above the top", {100, -350, 700, 50}, {200, 0, 600, 200}},
        {"owner off the bottom left", {-500, 1000, 100, 1400}, {0, 840, 400, 1040}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CentredOver(c.owner, 400, 200, work), c.placed) << c.what;
    }
    // Wider than the work area: its left edge stays visible.
    EXPECT_EQ(CentredOver({0, 0, 600, 400}, 400, 200, {0, 0, 300, 150}), (IntRect{0, 0, 400, 200}));
}

TEST(LayoutMath, EdgesSaturateInsteadOfOverflowing) {
    EXPECT_EQ(RoundEdge(2.5), 3);
    // The cases agree with adding 0.5 and truncating toward zero: −2.5 + 0.5 = −2.0.
    EXPECT_EQ(RoundEdge(-2.5), -2);  // trunc(-2.0)
    EXPECT_EQ(RoundEdge(1e300), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(RoundEdge(-1e300), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(RoundEdge(std::numeric_limits<double>::quiet_NaN()), 0);
    const IntRect huge{std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::max(), 1};
    Slots slots;
    // Even a scale of 1e300 on a full-range rectangle must place its slots, with edges saturating
    // instead of overflowing.
    EXPECT_TRUE(ComputeLayoutSlots({2}, huge, 2, {1, 1}, 1e300, slots));
    EXPECT_EQ(ApplyOutset(huge, 1000, 0, 1e12).right, std::numeric_limits<int32_t>::max());
}

}  // namespace
