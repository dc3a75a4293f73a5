// The display scale of the running process, one value for each fact:
// uiScale, which every widget multiplies its layout numbers by, and the
// display's DPI factor, which the window base sizes windows by.
//
// Threads: user-interface thread only, including the first-use read of the
// DPI factor.
#pragma once

// 1.0 until the window base has sized a window for the display.
double CurrentUiScale();

// The one writer: the window base, each time it sizes a window.
void SetUiScale(double uiScale);

// Read from the screen on first use and kept: the display does not change
// its DPI under a running installer.
double DisplayDpiFactor();
