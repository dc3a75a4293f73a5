// The display scale of the running process: uiScale, which every widget
// multiplies its layout numbers by, and the display's DPI factor. Both are
// 1.0 until a window has been sized for the display.
//
// Threading: user-interface thread only.
#pragma once

double CurrentUiScale();
double CurrentDpiFactor();

// The one place that changes them: the window base, when it sizes a window
// for the display.
void SetDisplayScale(double uiScale, double dpiFactor);
