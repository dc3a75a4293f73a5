// What several pages build and do alike: layouts with margins, the borderless
// window's close button, and starting the installed product.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ui/ButtonResource.h"
#include "ui/LayoutMath.h"
#include "ui/LayoutResource.h"
#include "ui/WidgetStyle.h"

class IResourceMgr;

inline constexpr int32_t kLayoutVertical = static_cast<int32_t>(LayoutOrientation::kVertical);
inline constexpr int32_t kLayoutHorizontal = static_cast<int32_t>(LayoutOrientation::kHorizontal);

// A layout with margins in layout pixels and no spacing.
std::unique_ptr<CLayoutResource> MakeLayout(int32_t orientation, int32_t id, uint32_t left = 0, uint32_t top = 0,
                                            uint32_t right = 0, uint32_t bottom = 0);

// An empty-captioned, square close button: transparent fill and border, the
// close pictures of the skin (none where the skin lacks them).
std::unique_ptr<CButtonResource> MakeCloseButton(int32_t id, IResourceMgr* skin);

// Starts the installed product's executable through the shell, without
// waiting for it or looking at the outcome. An empty path starts nothing: the
// shell would open a folder window in its place.
void StartInstalledProduct(const std::wstring& path, int showCommand);
