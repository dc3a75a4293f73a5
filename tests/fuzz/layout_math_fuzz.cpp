// Drives the placement and shape rules with arbitrary rectangles, weights,
// scales and picture sizes: pages and skins feed them numbers nobody checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ui/LayoutMath.h"

namespace {

// Hands out the input's bytes in order; once they run out, each Take returns a zero value, so an
// input of any length gives a full run.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    template <typename T>
    T Take() {
        T value{};
        // A short tail fills only the first n bytes of the value and leaves the rest zero, as when
        // two bytes are left for an int32_t.
        const size_t n = size_ < sizeof(T) ? size_ : sizeof(T);
        std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

// Sixteen bytes in the order left, top, right, bottom; nothing keeps left below right, so inverted
// and empty rectangles reach the code too.
IntRect TakeRect(Reader& in) {
    IntRect r;
    r.left = in.Take<int32_t>();
    r.top = in.Take<int32_t>();
    r.right = in.Take<int32_t>();
    r.bottom = in.Take<int32_t>();
    return r;
}

void Require(bool holds) {
    if (!holds) std::abort();
}

// Widths from the input, one per code unit, summed: a run grows with its length.
class Widths {
public:
    // Prefix sums of per-unit widths from 0 to 31: widths 3, 5, 7 give 0, 3, 8, 15, and Run(1, 2)
    // is 15 - 3 = 12.
    Widths(Reader& in, size_t count) : prefix_(count + 1, 0.0) {
        for (size_t i = 0; i < count; ++i)
            prefix_[i + 1] = prefix_[i] + in.Take<uint8_t>() % 32;
    }
    // start + length must not pass the count given to the constructor.
    double Run(size_t start, size_t length) const { return prefix_[start + length] - prefix_[start]; }

private:
    std::vector<double> prefix_;
};

// These are the only characters that may be left off every line.
bool IsSpaceOrFeed(wchar_t c) { return c == L' ' || c == L'\t' || c == 0x3000 || c == L'\n' || c == L'\r'; }

// Lines in order, inside the text, never splitting a surrogate pair, each
// one fitting unless it holds a single character, and every character but
// spaces and line ends on exactly one line.
void CheckLines(const std::wstring& text, double maxWidth, const Widths& widths) {
    // The callback's widths come from the prefix sums, so the width of any span is fixed by the
    // input.
    const std::vector<LineSpan> lines =
        BreakLines(text, maxWidth, [&](size_t start, size_t length) { return widths.Run(start, length); });
    std::vector<int> covered(text.size(), 0);
    size_t previousEnd = 0;
    for (const LineSpan& line : lines) {
        // Lines may leave gaps but never overlap, go back or run past the text.
        Require(line.start >= previousEnd && line.start + line.length <= text.size());
        previousEnd = line.start + line.length;
        // A line starting on a low surrogate right after a high surrogate would cut a pair in two.
        const bool pairSplit = line.start > 0 && line.start < text.size() && text[line.start - 1] >= 0xD800 &&
                               text[line.start - 1] <= 0xDBFF && text[line.start] >= 0xDC00 &&
                               text[line.start] <= 0xDFFF;
        Require(!pairSplit);
        // A single unit, or a high surrogate with its partner, counts as one character, which may
        // stand alone on a line wider than maxWidth.
        const bool oneCharacter =
            line.length == 1 || (line.length == 2 && text[line.start] >= 0xD800 && text[line.start] <= 0xDBFF);
        Require(line.length == 0 || oneCharacter || widths.Run(line.start, line.length) <= maxWidth);
        for (size_t i = line.start; i < previousEnd; ++i)
            ++covered[i];
    }
    // No unit sits on two lines, and only the characters IsSpaceOrFeed accepts may be dropped.
    for (size_t i = 0; i < text.size(); ++i) {
        Require(covered[i] <= 1);
        if (!IsSpaceOrFeed(text[i])) Require(covered[i] == 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    const IntRect rect = TakeRect(in);
    const double scale = in.Take<double>();
    // The modulo keeps picture sizes below 100000; their parities also pick the boolean arguments
    // below.
    const uint32_t iw = in.Take<uint32_t>() % 100000;
    const uint32_t ih = in.Take<uint32_t>() % 100000;

    IntRect out;
    // The calls up to the dialog placement check nothing; they only have to run without crashing
    // or undefined behaviour on any numbers.
    FitImage(rect, iw, ih, out);
    PlacePicture(rect, iw, ih, (iw & 1) != 0, out);
    const TextBox caption = CaptionBox(rect, out.Width(), (ih & 1) != 0);
    AlignInk(caption, in.Take<double>(), in.Take<double>(), in.Take<int32_t>());
    FitAspect(ApplyOutset(rect, in.Take<int32_t>(), in.Take<int32_t>(), scale), in.Take<double>());
    PlaceBar(rect, in.Take<uint32_t>());
    ComputeScaledSize(rect.Width(), rect.Height(), iw, ih, scale);
    DpiFactorFromCaps(in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>());
    int32_t x = 0, y = 0;
    CenteredOrigin(rect, in.Take<double>(), in.Take<double>(), x, y);

    // Width and height come from int16_t and stay within its range, while the origin can be any
    // float, including NaN or infinity.
    const FloatBox box{in.Take<float>(), in.Take<float>(), float(in.Take<int16_t>()), float(in.Take<int16_t>())};
    RoundedArcs(box, in.Take<float>());
    BorderOutlines(box, in.Take<int32_t>());

    LayoutGeometry geometry;
    geometry.orientation = in.Take<uint8_t>() % 4;
    geometry.marginLeft = in.Take<uint16_t>();
    geometry.marginTop = in.Take<uint16_t>();
    geometry.marginRight = in.Take<uint16_t>();
    geometry.marginBottom = in.Take<uint16_t>();
    geometry.spacing = in.Take<uint16_t>();
    const size_t children = in.Take<uint8_t>() % 16;
    // The number of weights, 0 to 15, is drawn apart from the child count, so the two may differ.
    std::vector<uint32_t> weights(in.Take<uint8_t>() % 16);
    for (uint32_t& w : weights)
        w = in.Take<uint32_t>();
    std::vector<IntRect> slots;
    ComputeLayoutSlots(geometry, rect, children, weights, scale, slots);

    const IntRect work = TakeRect(in);
    const int32_t dialogWidth = in.Take<int16_t>();
    const int32_t dialogHeight = in.Take<int16_t>();
    const IntRect placed = CentredOver(rect, dialogWidth, dialogHeight, work);
    // Only when the work area can hold the dialog is the placed rectangle required to lie inside
    // it.
    if (work.Width() >= dialogWidth && work.Height() >= dialogHeight && dialogWidth >= 0 && dialogHeight >= 0) {
        Require(placed.left >= work.left && placed.right <= work.right);
        Require(placed.top >= work.top && placed.bottom <= work.bottom);
    }
    StackLines({0, 0, in.Take<double>(), in.Take<double>()}, in.Take<uint8_t>(), in.Take<double>(), in.Take<int8_t>());

    // The rest of the input is text: a few characters that matter to line
    // breaking, picked by each byte.
    static constexpr wchar_t kAlphabet[] = {L'a',   L'b',   L' ', L'\n', L'\r',  L'\t',  0x5B89, 0x88C5, 0xFF0C, 0x3002,
                                            0x201C, 0x201D, L'(', L')',  0xD83D, 0xDE00, 0xD840, 0xDC00, 0x3000, L'.'};
    // The width limit and the text length are each 0 to 255; each unit is an alphabet entry picked
    // by one byte, so lone and paired surrogates both occur.
    const double maxWidth = in.Take<uint8_t>();
    const size_t length = in.Take<uint8_t>();
    std::wstring text;
    for (size_t i = 0; i < length; ++i)
        text.push_back(kAlphabet[in.Take<uint8_t>() % std::size(kAlphabet)]);
    // The widths are read after the text, from whatever bytes remain, and are zero once the input
    // ends.
    const Widths widths(in, text.size());
    CheckLines(text, maxWidth, widths);
    return 0;
}
