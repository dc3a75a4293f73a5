// The looks the installer's pages and dialogs share, as style sets to copy
// into widgets. Every set starts from the style defaults; only what the design
// names is changed.
#pragma once

#include <cstdint>

#include "ui/WidgetStyle.h"

// Text in one colour and size in every state, on a transparent fill.
WidgetStyleSet TextStyles(uint32_t colour, uint32_t fontSize, int32_t hAlign = kAlignNear);

// The large green install button of the begin and the custom-install pages.
WidgetStyleSet InstallButtonStyles();

// An underlined grey link that turns green under the mouse.
WidgetStyleSet LinkStyles();

// An option's label beside its box, grey turning green; the disabled state
// keeps the defaults.
WidgetStyleSet OptionStyles();

// A close button that is only its picture.
WidgetStyleSet CloseButtonStyles();
