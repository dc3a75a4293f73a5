#include "ui/UiScale.h"

namespace {
double g_uiScale = 1.0;
double g_dpiFactor = 1.0;
}  // namespace

double CurrentUiScale() { return g_uiScale; }

double CurrentDpiFactor() { return g_dpiFactor; }

void SetDisplayScale(double uiScale, double dpiFactor) {
    g_uiScale = uiScale;
    g_dpiFactor = dpiFactor;
}
