// The variation points of the views' keyboard handling: which widget Enter
// activates when no button has the focus, and what Escape does. Pages only
// name widgets by id; the view finds, focuses and activates them.
#pragma once

#include <cstdint>

struct ViewKeyRules {
    static constexpr int32_t kNone = -1;

    // Enter activates this widget unless a focused button takes the key.
    int32_t mainId = kNone;
    // Escape activates this widget, as a click on it would.
    int32_t escapeId = kNone;
    // Without an escape widget, Escape asks the window to close (WM_CLOSE).
    bool escapeCloses = false;
};
