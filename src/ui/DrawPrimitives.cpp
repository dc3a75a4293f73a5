/*
 * Turns widget styles into GDI+ flat-API objects and draws fills, borders, text and the focus mark
 * with them, leaving every geometric decision to LayoutMath. Each brush, pen, path and format is
 * made for one call and released by its owner when that call returns. Text other than underlined
 * text becomes a glyph path that is placed by its measured ink and then filled. DrawWrappedText
 * breaks text itself with BreakLines, measuring runs with a no-wrap copy of the format, stacks the
 * lines with StackLines and draws each one through DrawStyledText.
 */
#include "ui/DrawPrimitives.h"

#include <vector>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// The fallback of every font. Fetched at each use rather than once per
// process: a family kept past GdiplusShutdown would be dangling when GDI+
// starts again (each test, each resource manager). Windows hands out a
// static object that must not be deleted, so it is not; Wine allocates one,
// which stays behind only when the named family is missing.
GpFontFamily* GenericSansSerif() {
    GpFontFamily* found = nullptr;
    // A failed call yields null, and CreateStyleFont then leaves its font empty.
    return GdipGetGenericFontFamilySansSerif(&found) == Ok ? found : nullptr;
}

// Bold wins over underline: a style with both gets a bold font only, so DrawStyledText's underline
// branch is not taken for it.
INT FontStyleOf(const WidgetStyle& style) {
    if (style.bold) return FontStyleBold;
    if (style.underline) return FontStyleUnderline;
    return FontStyleRegular;
}

GdipBrush MakeSolidBrush(uint32_t colour) {
    GpSolidFill* fill = nullptr;
    // The status is not checked: on failure fill stays null and the returned owner is empty, which
    // callers test before use.
    GdipCreateSolidFill(colour, &fill);
    return GdipBrush(fill);
}

GdipPen MakePen(uint32_t colour, float width) {
    GdipPen pen;
    // A failed creation leaves the pen empty; callers test it before drawing.
    GdipCreatePen1(colour, width, UnitPixel, pen.Receive());
    return pen;
}

GdipPath RoundedPath(const FloatBox& box, float diameter) {
    GdipPath path;
    // An empty path is returned when creation fails; callers test it with operator bool.
    if (GdipCreatePath(FillModeAlternate, path.Receive()) != Ok) return path;
    // Four quarter arcs of 90 degrees each, starting at the angles RoundedArcs gives; closing the
    // figure joins them with the straight edges.
    for (const ArcBox& arc : RoundedArcs(box, diameter)) {
        GdipAddPathArc(path.Get(), arc.x, arc.y, arc.width, arc.height, arc.startAngle, 90.0f);
    }
    GdipClosePathFigure(path.Get());
    return path;
}

GdipPath RectanglePath(const IntRect& rect) {
    GdipPath path;
    if (GdipCreatePath(FillModeAlternate, path.Receive()) != Ok) return path;
    // InnerBox is one pixel smaller in each dimension: a 10x10 rect gives a 9x9 box from its left
    // and top.
    const FloatBox box = InnerBox(rect);
    GdipAddPathRectangle(path.Get(), box.x, box.y, box.width, box.height);
    return path;
}

// The glyph outlines of text laid out from the top of layout: the line
// alignment is applied afterwards, from the outlines themselves.
GdipPath TextPath(const std::wstring& text, GpFont* font, GpStringFormat* format, const RectF& layout) {
    // Face, style and size are read back from the font, so the path matches what the font was made
    // with; the family taken from it is owned by family and deleted at return.
    GpFontFamily* rawFamily = nullptr;
    if (GdipGetFamily(font, &rawFamily) != Ok) return GdipPath();
    GdipFontFamily family(rawFamily);
    INT style = FontStyleRegular;
    GdipGetFontStyle(font, &style);
    REAL size = 0;
    GdipGetFontSize(font, &size);
    // With a format, a clone forced to near line alignment is used, so the format's own vertical
    // alignment is not applied before MoveInkTo applies it; without one, topAligned stays null and
    // GDI+ uses its default format.
    GdipStringFormat topAligned;
    if (format != nullptr) {
        if (GdipCloneStringFormat(format, topAligned.Receive()) != Ok) return GdipPath();
        GdipSetStringFormatLineAlign(topAligned.Get(), StringAlignmentNear);
    }
    GdipPath path;
    if (GdipCreatePath(FillModeAlternate, path.Receive()) != Ok) return path;
    GdipAddPathString(path.Get(), text.c_str(), static_cast<INT>(text.size()), family.Get(), style, size, &layout,
                      topAligned.Get());
    return path;
}

// Windows centres a path's line box for a centred format; Wine applies the
// line alignment of a path only when its layout box lies near the top of the
// surface, which left captions at the top of their buttons. Placing the
// measured ink instead gives one look on both.
void MoveInkTo(GpPath* path, const TextBox& box, StringAlignment lineAlign) {
    RectF ink;
    // The ink bounds are the outlines' extent, not the line box, so a caption is placed by its
    // visible glyphs.
    if (GdipGetPathWorldBounds(path, &ink, nullptr, nullptr) != Ok) return;
    // Example: box.y 10, box height 30, ink top 12, ink height 14, centred: shift = 10 + 8 - 12 =
    // 6 pixels down.
    const double shift = AlignInk(box, ink.Y, ink.Height, static_cast<int32_t>(lineAlign));
    // Near alignment, empty ink or unusable bounds give a shift of zero and leave the path where
    // TextPath laid it.
    if (shift == 0) return;
    GdipMatrix move;
    // A pure vertical translation: the identity matrix with dy = shift.
    if (GdipCreateMatrix2(1, 0, 0, 1, 0, static_cast<REAL>(shift), move.Receive()) != Ok) return;
    GdipTransformPath(path, move.Get());
}

// A copy of format for one line of a broken text: never wrapped again, laid
// out from the top of its line box.
GdipStringFormat LineFormat(GpStringFormat* format) {
    GdipStringFormat line;
    if (format != nullptr) {
        // A failed clone or creation returns an empty format, which DrawWrappedText takes as a
        // reason to draw nothing.
        if (GdipCloneStringFormat(format, line.Receive()) != Ok) return line;
    } else if (GdipCreateStringFormat(0, LANG_NEUTRAL, line.Receive()) != Ok) {
        return line;
    }
    INT flags = 0;
    GdipGetStringFormatFlags(line.Get(), &flags);
    // Wrapping is turned off so each measured or drawn run stays on one line: BreakLines, not
    // GDI+, decides the breaks.
    GdipSetStringFormatFlags(line.Get(), flags | StringFormatFlagsNoWrap);
    GdipSetStringFormatLineAlign(line.Get(), StringAlignmentNear);
    return line;
}

// The width GDI+ gives the run on one line, its padding included: the same
// layout that draws it.
double MeasureRun(GpGraphics* graphics, const wchar_t* run, size_t length, GpFont* font, GpStringFormat* format) {
    if (length == 0) return 0;
    // A very large layout rectangle keeps GDI+ from wrapping or trimming while measuring, so
    // bounds.Width is the run's natural width.
    const RectF unbounded(0, 0, 1e6f, 1e6f);
    RectF bounds;
    if (GdipMeasureString(graphics, run, static_cast<INT>(length), font, &unbounded, format, &bounds, nullptr,
                          nullptr) != Ok) {
        // A failed measure counts as width zero, which BreakLines reads as fitting.
        return 0;
    }
    return bounds.Width;
}

// Unlike InnerBox, the full width and height: rounded shapes are built on the whole rect.
FloatBox WholeBox(const IntRect& rect) {
    return {float(rect.left), float(rect.top), float(rect.Width()), float(rect.Height())};
}

}  // namespace

GdipGraphics CreateWidgetGraphics(HDC dc) {
    GdipGraphics graphics;
    // On failure the empty owner is returned without the settings; UnitPixel makes the sizes
    // widgets pass device pixels.
    if (GdipCreateFromHDC(dc, graphics.Receive()) != Ok) return graphics;
    GdipSetSmoothingMode(graphics.Get(), SmoothingModeAntiAlias);
    GdipSetPageUnit(graphics.Get(), UnitPixel);
    return graphics;
}

GdipFont CreateStyleFont(const WidgetStyle& style, double scale) {
    // Example: fontSize 12 at scale 1.5 gives an 18-pixel font.
    const REAL size = static_cast<REAL>(style.fontSize * scale);
    const INT fontStyle = FontStyleOf(style);
    GdipFontFamily named;
    GdipFont font;
    // Either step failing, a missing family or a failed font creation, falls through to the
    // generic family; named is released at return.
    if (GdipCreateFontFamilyFromName(style.fontFamily.c_str(), nullptr, named.Receive()) == Ok &&
        GdipCreateFont(named.Get(), size, fontStyle, UnitPixel, font.Receive()) == Ok) {
        return font;
    }
    // If that also fails the returned font is empty, and the text functions then draw nothing.
    if (GpFontFamily* generic = GenericSansSerif()) GdipCreateFont(generic, size, fontStyle, UnitPixel, font.Receive());
    return font;
}

GdipStringFormat CreateStringFormat(int32_t hAlign, int32_t vAlign, bool noWrap) {
    GdipStringFormat format;
    if (GdipCreateStringFormat(0, LANG_NEUTRAL, format.Receive()) != Ok) return format;
    if (hAlign >= kAlignNear && hAlign <= kAlignFar) {
        GdipSetStringFormatAlign(format.Get(), static_cast<StringAlignment>(hAlign));
    }
    if (vAlign >= kAlignNear && vAlign <= kAlignFar) {
        GdipSetStringFormatLineAlign(format.Get(), static_cast<StringAlignment>(vAlign));
    }
    // Setting the flags replaces them, so NoWrap is the only flag set on a format made here.
    if (noWrap) GdipSetStringFormatFlags(format.Get(), StringFormatFlagsNoWrap);
    GdipSetStringFormatTrimming(format.Get(), StringTrimmingEllipsisCharacter);
    return format;
}

void FillShape(GpGraphics* graphics, uint32_t colour, int32_t radius, const IntRect& rect) {
    // A radius r gives arcs of diameter 2r, which RoundedArcs caps to the box's smaller side.
    GdipPath path = radius > 0 ? RoundedPath(WholeBox(rect), 2.0f * radius) : RectanglePath(rect);
    GdipBrush brush = MakeSolidBrush(colour);
    // The fill and a 1-pixel stroke of the same path in the same colour together make the shape; a
    // failed brush or pen only drops its own part.
    GdipPen pen = MakePen(colour, 1.0f);
    if (!path) return;
    if (brush) GdipFillPath(graphics, brush.Get(), path.Get());
    if (pen) GdipDrawPath(graphics, pen.Get(), path.Get());
}

void DrawBorder(GpGraphics* graphics, uint32_t colour, int32_t radius, int32_t width, const IntRect& rect) {
    // Zero or negative widths draw nothing.
    if (width < 1) return;
    // A square-cornered border is one stroke, width pixels wide, along the InnerBox rectangle.
    if (radius < 1) {
        GdipPath path = RectanglePath(rect);
        GdipPen pen = MakePen(colour, static_cast<float>(width));
        if (path && pen) GdipDrawPath(graphics, pen.Get(), path.Get());
        return;
    }
    // A rounded border is built from 1-pixel outlines instead, each shrunk inwards by
    // BorderOutlines, all with the same arc diameter 2 x radius.
    GdipPen pen = MakePen(colour, 1.0f);
    if (!pen) return;
    for (const FloatBox& outline : BorderOutlines(WholeBox(rect), width)) {
        GdipPath path = RoundedPath(outline, 2.0f * radius);
        if (path) GdipDrawPath(graphics, pen.Get(), path.Get());
    }
}

void DrawStyledText(GpGraphics* graphics, const std::wstring& text, uint32_t colour, GpFont* font,
                    GpStringFormat* format, const TextBox& box) {
    if (font == nullptr || text.empty()) return;
    const RectF layout(static_cast<REAL>(box.x), static_cast<REAL>(box.y), static_cast<REAL>(box.width),
                       static_cast<REAL>(box.height));
    GdipBrush brush = MakeSolidBrush(colour);
    if (!brush) return;
    INT style = FontStyleRegular;
    GdipGetFontStyle(font, &style);
    // Only a font whose style is exactly underline goes through GdipDrawString; the anti-aliased
    // rendering hint it sets stays set on the graphics after the call.
    if (style == FontStyleUnderline) {
        GdipSetTextRenderingHint(graphics, TextRenderingHintAntiAlias);
        GdipDrawString(graphics, text.c_str(), static_cast<INT>(text.size()), font, &layout, format, brush.Get());
        return;
    }
    GdipPath path = TextPath(text, font, format, layout);
    if (!path) return;
    StringAlignment lineAlign = StringAlignmentNear;
    // The caller's format decides where the ink goes, since TextPath laid the outlines out from
    // the top.
    if (format != nullptr) GdipGetStringFormatLineAlign(format, &lineAlign);
    MoveInkTo(path.Get(), box, lineAlign);
    GdipFillPath(graphics, brush.Get(), path.Get());
}

void DrawWrappedText(GpGraphics* graphics, const std::wstring& text, uint32_t colour, GpFont* font,
                     GpStringFormat* format, const TextBox& box) {
    if (font == nullptr || text.empty()) return;
    GdipStringFormat lineFormat = LineFormat(format);
    if (!lineFormat) return;
    // Each run is measured with the no-wrap line format, so its width matches how the line is
    // drawn later.
    const std::vector<LineSpan> lines = BreakLines(text, box.width, [&](size_t start, size_t length) {
        return MeasureRun(graphics, text.c_str() + start, length, font, lineFormat.Get());
    });
    // A single line covering all the text (no breaks, no trimmed spaces, no line feeds) is drawn
    // with the caller's own format, as an unbroken DrawStyledText.
    if (lines.size() == 1 && lines.front().start == 0 && lines.front().length == text.size()) {
        DrawStyledText(graphics, text, colour, font, format, box);
        return;
    }
    REAL lineHeight = 0;
    // Lines are spaced by the font's height on this graphics; a failed call leaves 0, which
    // StackLines turns into a single box, the whole box.
    GdipGetFontHeight(font, graphics, &lineHeight);
    StringAlignment lineAlign = StringAlignmentNear;
    if (format != nullptr) GdipGetStringFormatLineAlign(format, &lineAlign);
    // StackLines may return fewer boxes than lines when they do not fit the height; only lines
    // with a box are drawn, from the first.
    const std::vector<TextBox> boxes = StackLines(box, lines.size(), lineHeight, static_cast<int32_t>(lineAlign));
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Each line uses lineFormat, which is near-aligned vertically, inside its own box one line
        // high.
        DrawStyledText(graphics, text.substr(lines[i].start, lines[i].length), colour, font, lineFormat.Get(),
                       boxes[i]);
    }
}

void DrawFocusMark(HDC dc, const IntRect& rect) {
    constexpr uint32_t kMarkColour = 0xFF171C1B;
    // Rects narrower or shorter than 2 pixels get no mark.
    if (rect.Width() < 2 || rect.Height() < 2) return;
    GdipGraphics graphics = CreateWidgetGraphics(dc);
    GdipPen pen = MakePen(kMarkColour, 1.0f);
    if (!graphics || !pen) return;
    // Smoothing is turned back off after CreateWidgetGraphics enabled it, so the dots land on
    // whole pixels.
    GdipSetSmoothingMode(graphics.Get(), SmoothingModeNone);
    GdipSetPenDashStyle(pen.Get(), DashStyleDot);
    // Width - 1 and Height - 1 because a 1-pixel rectangle outline covers one pixel more than its
    // size; this keeps the mark inside rect.
    GdipDrawRectangleI(graphics.Get(), pen.Get(), static_cast<INT>(rect.left), static_cast<INT>(rect.top),
                       static_cast<INT>(rect.Width() - 1), static_cast<INT>(rect.Height() - 1));
}
