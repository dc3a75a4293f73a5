/*
 * Fills widget style sets with the installer's shared colours, sizes and alignments. Each function
 * starts from a default-constructed set and overwrites only the fields and states it names. It
 * returns the set by value for the caller to pass to a widget.
 */
#include "pages/PageStyles.h"

namespace {

constexpr uint32_t kClear = 0x00FFFFFF;
constexpr uint32_t kGrey = 0xFF69746E;
constexpr uint32_t kGreen = 0xFF00CB87;
constexpr uint32_t kDarkGreen = 0xFF00A26B;
constexpr uint32_t kLightGreen = 0xFF25E887;
constexpr uint32_t kWhite = 0xFFFFFFFF;

}  // namespace

WidgetStyleSet TextStyles(uint32_t colour, uint32_t fontSize, int32_t hAlign) {
    WidgetStyleSet set;
    for (WidgetStyle& s : set) {
        s.textColor = colour;
        s.fontSize = fontSize;
        s.hAlign = hAlign;
    }
    return set;
}

// The two arrays are read in step by state index: index 0 gets the light green fill with white
// text, and index 3 a white fill with green text.
WidgetStyleSet InstallButtonStyles() {
    WidgetStyleSet set;
    const uint32_t fills[] = {kLightGreen, kGreen, kGreen, kWhite};
    const uint32_t texts[] = {kWhite, kWhite, kLightGreen, kGreen};
    for (int32_t i = 0; i < 4; ++i) {
        set[i].cornerRadius = 2;
        set[i].hAlign = kAlignCentre;
        set[i].vAlign = kAlignCentre;
        set[i].fillColor = fills[i];
        set[i].textColor = texts[i];
    }
    return set;
}

// Each of the four states keeps size 14 and near alignment, so only the text colour changes with
// the mouse. The only state without an underline is the one at index kStateDisabled.
WidgetStyleSet LinkStyles() {
    WidgetStyleSet set;
    const uint32_t texts[] = {kGrey, kGreen, kDarkGreen, kGrey};
    for (int32_t i = 0; i < 4; ++i) {
        set[i].textColor = texts[i];
        set[i].underline = i != kStateDisabled;
        set[i].fillColor = kClear;
        set[i].fontSize = 14;
        set[i].hAlign = kAlignNear;
    }
    return set;
}

// The loop stops at three, so any later state keeps the defaults of a new style.
WidgetStyleSet OptionStyles() {
    WidgetStyleSet set;
    const uint32_t texts[] = {kGrey, kGreen, kDarkGreen};
    for (int32_t i = 0; i < 3; ++i) {
        set[i].textColor = texts[i];
        set[i].fillColor = kClear;
        set[i].borderColor = kClear;
        set[i].fontSize = 14;
    }
    return set;
}

// Only fill and border are cleared, and only for the first three states. The button's look comes
// from the state images MakeCloseButton sets.
WidgetStyleSet CloseButtonStyles() {
    WidgetStyleSet set;
    for (int32_t i = 0; i < 3; ++i) {
        set[i].fillColor = kClear;
        set[i].borderColor = kClear;
    }
    return set;
}
