/*
 * Pure geometry for widgets and windows: rounding to whole pixels, fitting rectangles and pictures
 * into slots, dividing a layout's rectangle among weighted children, scaling a design size for the
 * display, the arc boxes of rounded shapes, and breaking text into lines. Nothing here calls
 * Windows or GDI+; text width arrives only through the RunMeasure callback the caller passes.
 * Every int32_t result goes through Saturate, so out-of-range doubles clamp to the int32_t limits
 * and NaN becomes 0. LineBreaker works one paragraph at a time, binary-searching the break
 * opportunities, and cuts a word that is wider than the line.
 */
#include "ui/LayoutMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/WidgetStyle.h"

namespace {

// Aspect ratios whose magnitude is at or below this count as none and leave the slot untouched.
constexpr double kNoAspect = 1e-8;
constexpr double kScaleTolerance = 1e-8;
// Example: LOGPIXELSX 144 gives 144 / 0.96 / 100 = 1.5.
constexpr double kDipsPerInchPercent = 0.96;  // LOGPIXELSX / 0.96 / 100 = LOGPIXELSX / 96
// The one diameter whose three later arcs are drawn one pixel wider.
constexpr float kWideArcDiameter = 20.0f;

int32_t Saturate(double value) {
    // NaN fails every comparison inside clamp, so it is mapped to 0 first.
    if (std::isnan(value)) return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // Clamped as a double before the cast, since casting an out-of-range double to int32_t is
    // undefined.
    return static_cast<int32_t>(std::clamp(value, lo, hi));
}

}  // namespace

// Adds a half, then truncates toward zero: 2.5 gives 3, 2.4 gives 2, -2.7 gives -2.
int32_t RoundEdge(double value) { return Saturate(std::trunc(value + 0.5)); }

// Toward zero: 1.9 gives 1, -1.9 gives -1.
int32_t TruncEdge(double value) { return Saturate(std::trunc(value)); }

IntRect ApplyOutset(const IntRect& slot, int32_t outsetX, int32_t outsetY, double scale) {
    // Example: an outset of 5 at scale 1.5 is 7.5, truncated to 7 pixels on each side.
    const double dx = TruncEdge(outsetX * scale);
    const double dy = TruncEdge(outsetY * scale);
    return {Saturate(slot.left - dx), Saturate(slot.top - dy), Saturate(slot.right + dx), Saturate(slot.bottom + dy)};
}

IntRect FitAspect(const IntRect& slot, double aspectRatio) {
    if (std::fabs(aspectRatio) <= kNoAspect) return slot;
    const double w = static_cast<double>(slot.Width());
    const double h = static_cast<double>(slot.Height());
    IntRect out = slot;
    // A slot wider than the ratio loses width, otherwise height, split equally on both sides.
    // Example: slot 0,0,200,100 at ratio 1 has excess 100, giving left 50 and right 150.
    if (w / h > aspectRatio) {
        const double excess = w - h * aspectRatio;
        out.left = RoundEdge(slot.left + excess / 2);
        out.right = RoundEdge(slot.right - excess / 2);
    } else {
        const double excess = h - w / aspectRatio;
        out.top = RoundEdge(slot.top + excess / 2);
        out.bottom = RoundEdge(slot.bottom - excess / 2);
    }
    return out;
}

namespace {

// The factor that scales a picture to fit entirely into w x h.
double FitFactor(double w, double h, double iw, double ih) { return w / h > iw / ih ? h / ih : w / iw; }

}  // namespace

bool FitImage(const IntRect& rect, uint32_t imageWidth, uint32_t imageHeight, IntRect& out) {
    // A zero image size has no aspect, so out is left untouched and false is returned.
    if (imageWidth == 0 || imageHeight == 0) return false;
    const double w = static_cast<double>(rect.Width());
    const double h = static_cast<double>(rect.Height());
    // Example: rect 200x100, image 50x50: 200/100 > 1, so k = 100/50 = 2, the picture is 100x100,
    // ex = 50 and ey = 0.
    const double k = FitFactor(w, h, imageWidth, imageHeight);
    const double ex = (w - imageWidth * k) / 2;
    const double ey = (h - imageHeight * k) / 2;
    out = {RoundEdge(rect.left + ex), RoundEdge(rect.top + ey), RoundEdge(rect.right - ex),
           RoundEdge(rect.bottom - ey)};
    return true;
}

bool PlacePicture(const IntRect& rect, uint32_t imageWidth, uint32_t imageHeight, bool onRight, IntRect& out) {
    if (imageWidth == 0 || imageHeight == 0) return false;
    const double w = static_cast<double>(rect.Width());
    const double h = static_cast<double>(rect.Height());
    const double k = FitFactor(w, h, imageWidth, imageHeight);
    // All horizontal spare room goes to one side: onRight pushes the picture against the right
    // edge, otherwise it sits at the left; vertically it is centred as in FitImage.
    const double spare = w - imageWidth * k;
    const double ey = (h - imageHeight * k) / 2;
    out.top = RoundEdge(rect.top + ey);
    out.bottom = RoundEdge(rect.bottom - ey);
    out.left = onRight ? RoundEdge(rect.left + spare) : rect.left;
    out.right = onRight ? rect.right : RoundEdge(rect.right - spare);
    return true;
}

IntRect PlaceBar(const IntRect& track, uint32_t percent) {
    // Negative track widths count as empty and percents above 100 as 100. Example: width 250 at 40
    // percent fills 250 * 40 / 100 = 100 pixels, the integer division rounding down.
    const int64_t width = std::max<int64_t>(track.Width(), 0);
    const int64_t filled = width * std::min<uint32_t>(percent, 100) / 100;
    return {track.left, track.top, Saturate(static_cast<double>(track.left + filled)), track.bottom};
}

TextBox CaptionBox(const IntRect& rect, int64_t pictureWidth, bool pictureOnRight) {
    const double width = static_cast<double>(rect.Width());
    const double height = static_cast<double>(rect.Height());
    // No picture: the caption takes the whole rect.
    if (pictureWidth <= 0) return {double(rect.left), double(rect.top), width, height};
    // A 3-pixel gap separates picture and caption unless the rect is 3 pixels wide or less.
    // Example: rect 0..100 with a 20-pixel picture on the left gives caption x = 23, width 77.
    const double gap = rect.Width() > 3 ? 3 : 0;
    const double rest = width - gap - static_cast<double>(pictureWidth);
    const double x = pictureOnRight ? rect.left : rect.left + gap + static_cast<double>(pictureWidth);
    return {x, double(rect.top), rest, height};
}

double AlignInk(const TextBox& box, double inkTop, double inkHeight, int32_t vAlign) {
    // Zero, negative, NaN or infinite ink gives no shift; the !(x > 0) form also rejects NaN.
    if (!(inkHeight > 0) || !std::isfinite(inkTop) || !std::isfinite(inkHeight)) return 0;
    const double room = box.height - inkHeight;
    // room is negative when the ink is taller than the box; centring then overflows it equally
    // above and below.
    if (vAlign == kAlignCentre) return box.y + room / 2 - inkTop;
    if (vAlign == kAlignFar) return box.y + room - inkTop;
    // Near alignment and any unknown value give 0: the ink stays where it was laid out.
    return 0;
}

ScaledSize ComputeScaledSize(int64_t workWidth, int64_t workHeight, uint32_t designWidth, uint32_t designHeight,
                             double dpiFactor) {
    const double dw = designWidth;
    const double dh = designHeight;
    // A zero design dimension returns the design size unscaled at scale 1.
    if (designWidth == 0 || designHeight == 0) return {dw, dh, 1.0};
    const double aspect = dw / dh;
    // On a landscape work area the height is scaled and the width follows the aspect; otherwise
    // the width is scaled. The factor is never below 1. Example: design 400x200 at factor 1.25,
    // landscape: height 250, width 500, scale 1.25.
    if (workWidth > workHeight) {
        const double height = std::max(dh * dpiFactor, dh);
        return {height * aspect, height, height / dh};
    }
    const double width = std::max(dw * dpiFactor, dw);
    return {width, width / aspect, width / dw};
}

double DpiFactorFromCaps(int32_t desktopHorzRes, int32_t horzRes, int32_t logPixelsX) {
    // horzRes 0 skips the ratio, avoiding a division by zero.
    if (horzRes != 0) {
        const double ratio = static_cast<double>(desktopHorzRes) / horzRes;
        // The desktop-to-logical resolution ratio is used only when its magnitude exceeds 1 by at
        // least the tolerance; otherwise LOGPIXELSX decides. Example: 2880 over 1920 gives 1.5.
        if (std::fabs(ratio) - 1 >= kScaleTolerance) return ratio;
    }
    return logPixelsX / kDipsPerInchPercent / 100;
}

void CenteredOrigin(const IntRect& workArea, double width, double height, int32_t& x, int32_t& y) {
    // Half of the work area's right and bottom edges, by integer division, minus half the size
    // rounded; the work area's left and top are not used. Example: right 1920, width 800 gives x =
    // 960 - 400 = 560.
    x = Saturate(static_cast<double>(workArea.right / 2) - TruncEdge(width * 0.5 + 0.5));
    y = Saturate(static_cast<double>(workArea.bottom / 2) - TruncEdge(height * 0.5 + 0.5));
}

namespace {

struct Axis {
    double start, end;        // the rectangle's edges along the layout's direction
    double marginA, marginB;  // the margins at those edges
};

bool FitsChildren(double extent, double marginA, double marginB, size_t n, double spacing) {
    // Each child needs at least one pixel along the axis, plus the spacing between children and
    // both margins. Example: 3 children, spacing 4, margins 5 and 5 need 3 + 8 + 10 = 21 pixels.
    return extent >= static_cast<double>(n) + (static_cast<double>(n) - 1) * spacing + marginA + marginB;
}

}  // namespace

bool ComputeLayoutSlots(const LayoutGeometry& geometry, const IntRect& rect, size_t childCount,
                        const std::vector<uint32_t>& weights, double scale, std::vector<IntRect>& slots) {
    // slots is cleared first, so every false return leaves it empty.
    slots.clear();
    if (weights.size() != childCount) return false;
    const bool vertical = geometry.orientation == static_cast<int32_t>(LayoutOrientation::kVertical);
    const bool horizontal = geometry.orientation == static_cast<int32_t>(LayoutOrientation::kHorizontal);
    // An orientation that is neither vertical nor horizontal succeeds with no slots.
    if (!vertical && !horizontal) return true;

    double total = 0;
    for (uint32_t w : weights)
        total += w;
    const size_t n = childCount;
    // No children or all-zero weights cannot be divided.
    if (n == 0 || total == 0) return false;

    // Margins and spacing are design values, scaled to pixels here.
    const double L = geometry.marginLeft * scale, T = geometry.marginTop * scale;
    const double R = geometry.marginRight * scale, B = geometry.marginBottom * scale;
    const double G = geometry.spacing * scale;
    const double width = static_cast<double>(rect.Width());
    const double height = static_cast<double>(rect.Height());
    const Axis along = vertical ? Axis{double(rect.top), double(rect.bottom), T, B}
                                : Axis{double(rect.left), double(rect.right), L, R};
    const Axis across = vertical ? Axis{double(rect.left), double(rect.right), L, R}
                                 : Axis{double(rect.top), double(rect.bottom), T, B};
    const double alongExtent = vertical ? height : width;
    const double acrossExtent = vertical ? width : height;
    if (!FitsChildren(alongExtent, along.marginA, along.marginB, n, G)) return false;
    if (acrossExtent < across.marginA + across.marginB) return false;

    // Pixels per unit of weight after margins and gaps. Example: height 100, margins 10 and 10,
    // two children, spacing 4, weights 1 and 3: unit = (100 - 20 - 4) / 4 = 19, so the slots span
    // 19 and 57 pixels.
    const double unit = (alongExtent - along.marginA - along.marginB - (static_cast<double>(n) - 1) * G) / total;
    const int32_t crossStart = RoundEdge(across.start + across.marginA);
    const int32_t crossEnd = RoundEdge(across.end - across.marginB);
    double cursor = along.start + along.marginA;
    slots.reserve(n);
    for (uint32_t weight : weights) {
        // Edges are rounded from the running double cursor rather than by adding rounded sizes, so
        // rounding does not accumulate; a weight of 0 gives an empty slot that is still followed
        // by the spacing.
        const int32_t a = RoundEdge(cursor);
        const int32_t b = RoundEdge(cursor + weight * unit);
        slots.push_back(vertical ? IntRect{crossStart, a, crossEnd, b} : IntRect{a, crossStart, b, crossEnd});
        cursor += weight * unit + G;
    }
    return true;
}

std::array<ArcBox, 4> RoundedArcs(const FloatBox& box, float diameter) {
    // The diameter is capped to the box's smaller side.
    const float d = std::min({diameter, box.width, box.height});
    // Only when the capped diameter equals kWideArcDiameter do the top-right, bottom-right and
    // bottom-left arcs get diameter d + 1, placed within a box shrunk by 1 in each dimension.
    const bool wide = d == kWideArcDiameter;
    const float e = wide ? d + 1 : d;
    const float w = wide ? box.width - 1 : box.width;
    const float h = wide ? box.height - 1 : box.height;
    // The right and bottom arcs start d + 1 in from the far edges. Example: box at 0,0 of 60x40
    // with diameter 10: right arcs at x = 49, bottom arcs at y = 29.
    const float rightX = box.x + w - d - 1;
    const float bottomY = box.y + h - d - 1;
    return {{{box.x, box.y, d, d, 180.0f},
             {rightX, box.y, e, e, 270.0f},
             {rightX, bottomY, e, e, 0.0f},
             {box.x, bottomY, e, e, 90.0f}}};
}

FloatBox InnerBox(const IntRect& rect) {
    // One pixel smaller than rect in each dimension, so the box's far edges lie on rect's last
    // column and row.
    return {float(rect.left), float(rect.top), float(rect.Width() - 1), float(rect.Height() - 1)};
}

std::vector<FloatBox> BorderOutlines(const FloatBox& box, int32_t width) {
    std::vector<FloatBox> outlines;
    if (width < 1) return outlines;
    // Each step inward adds two outlines, one narrowed by a pixel on each side horizontally, then
    // one also narrowed vertically: width 1 gives only box, width 3 gives five outlines.
    FloatBox current = box;
    outlines.push_back(current);
    // Past the middle of the box there is nothing left to outline.
    for (int32_t i = 1; i < width && current.width > 0 && current.height > 0; ++i) {
        current.x += 1;
        current.width -= 2;
        outlines.push_back(current);
        current.y += 1;
        current.height -= 2;
        outlines.push_back(current);
    }
    return outlines;
}

IntRect CentredOver(const IntRect& owner, int32_t width, int32_t height, const IntRect& workArea) {
    // Negative sizes count as zero; 64-bit sums cannot overflow before the clamps.
    const int64_t w = std::max<int32_t>(width, 0);
    const int64_t h = std::max<int32_t>(height, 0);
    int64_t left = owner.left + (owner.Width() - w) / 2;
    int64_t top = owner.top + (owner.Height() - h) / 2;
    // The box is moved to stay inside the work area; when it is larger than the area, the left and
    // top edges win. Example: owner 0..400 and width 200 give left 100.
    left = std::max<int64_t>(std::min<int64_t>(left, int64_t{workArea.right} - w), workArea.left);
    top = std::max<int64_t>(std::min<int64_t>(top, int64_t{workArea.bottom} - h), workArea.top);
    return {Saturate(double(left)), Saturate(double(top)), Saturate(double(left + w)), Saturate(double(top + h))};
}

namespace {

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == 0x3000; }

// Scripts written without spaces: a line may end between any two of them.
bool IsIdeographic(uint32_t c) {
    // High surrogates are included because CharBefore reports a pair by its high surrogate.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c < 0x40000) ||
           (c >= 0xD840 && c <= 0xD8BF);  // the high surrogates of planes 2 and 3
}

// Never first on a line.
bool IsClosing(wchar_t c) {
    // Looked up one UTF-16 unit at a time, so only characters of the basic plane can be listed.
    static constexpr std::wstring_view kClosing =
        L",.;:?!)]}%\x3001\x3002\xFF0C\xFF0E\xFF1B\xFF1A\xFF1F\xFF01\xFF09\xFF3D\xFF5D\x300D\x300F\x3011\x300B"
        L"\x3009\x3015\x3017\x201D\x2019\x2026\x00B7\x30FC\x3005";
    return kClosing.find(c) != std::wstring_view::npos;
}

// Never last on a line.
bool IsOpening(wchar_t c) {
    static constexpr std::wstring_view kOpening =
        L"([{\xFF08\xFF3B\xFF5B\x300C\x300E\x3010\x300A\x3008\x3014\x3016\x201C\x2018";
    return kOpening.find(c) != std::wstring_view::npos;
}

// The character that ends at position end, seen through a surrogate pair.
uint32_t CharBefore(std::wstring_view text, size_t end) {
    // end must be at least 1. For a complete pair the high surrogate is returned, not the decoded
    // code point.
    const wchar_t last = text[end - 1];
    if (IsLowSurrogate(last) && end >= 2 && IsHighSurrogate(text[end - 2])) return static_cast<uint32_t>(text[end - 2]);
    return static_cast<uint32_t>(last);
}

bool SplitsSurrogatePair(std::wstring_view text, size_t at) {
    // True only for a position strictly inside the text that would separate a high surrogate from
    // the low one after it.
    return at > 0 && at < text.size() && IsHighSurrogate(text[at - 1]) && IsLowSurrogate(text[at]);
}

// May a line end just before text[at]?
bool CanBreakBefore(std::wstring_view text, size_t at) {
    // at must lie in 1..size-1, since both neighbours are read.
    if (SplitsSurrogatePair(text, at)) return false;
    const wchar_t next = text[at];
    const wchar_t previous = text[at - 1];
    // Rules in order: never inside a pair or before a space; always after a space; never before a
    // closing or after an opening mark; otherwise only beside an ideographic character. Example:
    // in "ab cd" a break is allowed before c but not before the space.
    if (IsSpace(next)) return false;
    if (IsSpace(previous)) return true;
    if (IsClosing(next) || IsOpening(previous)) return false;
    return IsIdeographic(CharBefore(text, at)) || IsIdeographic(static_cast<uint32_t>(next));
}

class LineBreaker {
public:
    LineBreaker(std::wstring_view text, double maxWidth, const RunMeasure& measure)
        : text_(text), maxWidth_(maxWidth), measure_(measure) {}

    void BreakParagraph(size_t start, size_t end, std::vector<LineSpan>& lines) {
        // An empty paragraph, such as the one between two line feeds, still yields one empty line,
        // so blank lines keep their place.
        if (start == end) {
            lines.push_back({start, 0});
            return;
        }
        size_t lineStart = start;
        while (lineStart < end) {
            // Trailing spaces never count toward the width: a rest that fits once they are cut
            // ends the paragraph as one line, and a rest of spaces only becomes a zero-length
            // line.
            const size_t inkEnd = TrimSpaces(lineStart, end);
            if (inkEnd == lineStart || Fits(lineStart, inkEnd)) {
                lines.push_back({lineStart, inkEnd - lineStart});
                return;
            }
            const size_t next = EmitLine(lineStart, end, lines);
            // Spaces at a break are skipped so the next line starts with ink.
            lineStart = SkipSpaces(next, end);
        }
    }

private:
    // measure_ takes a start and a length into the whole text.
    bool Fits(size_t start, size_t end) const { return measure_(start, end - start) <= maxWidth_; }

    size_t TrimSpaces(size_t start, size_t end) const {
        while (end > start && IsSpace(text_[end - 1]))
            --end;
        return end;
    }
    size_t SkipSpaces(size_t at, size_t end) const {
        while (at < end && IsSpace(text_[at]))
            ++at;
        return at;
    }

    // The break opportunities after start that leave something on the line.
    std::vector<size_t> Opportunities(size_t start, size_t end) const {
        // Breaks at or before the first ink are left out, so every line holds at least one visible
        // character.
        std::vector<size_t> found;
        const size_t firstInk = SkipSpaces(start, end);
        for (size_t at = firstInk + 1; at < end; ++at) {
            if (CanBreakBefore(text_, at)) found.push_back(at);
        }
        return found;
    }

    // Ends the line that starts at start, whose rest holds ink but does not
    // fit whole; answers where the rest begins.
    size_t EmitLine(size_t start, size_t end, std::vector<LineSpan>& lines) {
        // The search takes fitting to hold for every break before the last one that fits, and
        // finds that last break.
        const std::vector<size_t> breaks = Opportunities(start, end);
        // lo only ever moves past a break that was measured to fit.
        size_t lo = 0, hi = breaks.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (Fits(start, TrimSpaces(start, breaks[mid]))) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        // lo > 0 means breaks[lo - 1] fitted: the line ends there without its trailing spaces and
        // the rest begins at the break.
        if (lo > 0) {
            const size_t at = breaks[lo - 1];
            lines.push_back({start, TrimSpaces(start, at) - start});
            return at;
        }
        // No break fits: the first word, up to the first break or the whole rest, is cut to the
        // line width.
        const size_t wordEnd = breaks.empty() ? TrimSpaces(start, end) : TrimSpaces(start, breaks.front());
        const size_t cut = CutWord(start, wordEnd);
        lines.push_back({start, cut - start});
        return cut;
    }

    // The longest head of a word too wide for a line, at least one character.
    size_t CutWord(size_t start, size_t end) const {
        // The head always keeps the first character, or both halves of a pair it starts with, even
        // when that alone is too wide, so every line advances.
        size_t first = start + 1;
        if (SplitsSurrogatePair(text_, first)) ++first;
        size_t best = first, lo = first + 1, hi = end;
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            // A midpoint inside a pair moves past it; reaching hi ends the search with the best
            // head found so far.
            if (SplitsSurrogatePair(text_, mid)) ++mid;
            if (mid >= hi) break;
            if (Fits(start, mid)) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        // min keeps the cut inside the word.
        return std::min(best, end);
    }

    std::wstring_view text_;
    double maxWidth_;
    // Held by reference: the measure must outlive the breaker, which BreakLines ensures by keeping
    // both within one call.
    const RunMeasure& measure_;
};

}  // namespace

std::vector<LineSpan> BreakLines(std::wstring_view text, double maxWidth, const RunMeasure& measure) {
    std::vector<LineSpan> lines;
    // Empty text or an empty measure gives no lines; DrawWrappedText then draws nothing.
    if (text.empty() || !measure) return lines;
    LineBreaker breaker(text, maxWidth, measure);
    size_t start = 0;
    while (true) {
        const size_t feed = text.find(L'\n', start);
        size_t end = feed == std::wstring_view::npos ? text.size() : feed;
        // A carriage return before the line feed is dropped, so CRLF and LF text break alike.
        if (end > start && text[end - 1] == L'\r') --end;
        breaker.BreakParagraph(start, end, lines);
        // A text ending in a line feed goes round once more and adds a final empty line.
        if (feed == std::wstring_view::npos) break;
        start = feed + 1;
    }
    return lines;
}

std::vector<TextBox> StackLines(const TextBox& box, size_t lineCount, double lineHeight, int32_t vAlign) {
    if (lineCount == 0) return {};
    // An unusable line height gives one box, the whole box, so only the first line is drawn.
    if (!(lineHeight > 0) || !std::isfinite(lineHeight)) return {box};
    const double room = box.height / lineHeight;
    // Only as many lines as fit whole are placed, but always at least one. Example: box height 50,
    // line height 20, four lines: room 2.5, so two boxes.
    const size_t fitting = room >= 1 ? static_cast<size_t>(std::min(room, static_cast<double>(lineCount))) : 1;
    const double block = static_cast<double>(fitting) * lineHeight;
    double top = box.y;
    // The block of placed lines, not the whole text, is centred or pushed down; a block taller
    // than the box starts above it.
    if (vAlign == kAlignCentre) top += (box.height - block) / 2;
    if (vAlign == kAlignFar) top += box.height - block;
    std::vector<TextBox> boxes;
    boxes.reserve(fitting);
    for (size_t i = 0; i < fitting; ++i) {
        boxes.push_back({box.x, top + static_cast<double>(i) * lineHeight, box.width, lineHeight});
    }
    return boxes;
}
