/*
 * Builds the small pieces several pages share: layouts with margins, a skinned close button, and a
 * shell launch of the installed product. Each builder returns a newly owned widget for the caller
 * to hand to its page.
 */
#include "pages/PageKit.h"

#include "pages/PageStyles.h"
#include "sys/ShellLaunch.h"
#include "ui/ResourceManager.h"

namespace {

// Looks a picture up only when a skin was given. Without a resource manager the result is null,
// and the button simply has no picture for that state.
CSkinImage* Picture(IResourceMgr* skin, const wchar_t* name) {
    return skin != nullptr ? skin->GetImage(name) : nullptr;
}

}  // namespace

std::unique_ptr<CLayoutResource> MakeLayout(int32_t orientation, int32_t id, uint32_t left, uint32_t top,
                                            uint32_t right, uint32_t bottom) {
    auto layout = std::make_unique<CLayoutResource>(orientation, id);
    layout->geometry.marginLeft = left;
    layout->geometry.marginTop = top;
    layout->geometry.marginRight = right;
    layout->geometry.marginBottom = bottom;
    return layout;
}

std::unique_ptr<CButtonResource> MakeCloseButton(int32_t id, IResourceMgr* skin) {
    const WidgetStyleSet styles = CloseButtonStyles();
    auto close = std::make_unique<CButtonResource>(id, L"", &styles);
    close->aspectRatio = 1.0;
    // One hover picture is fetched and used for both the hover and the pressed state, so a press
    // looks the same as a hover.
    CSkinImage* hover = Picture(skin, L"global_btn_close_hover.png");
    close->SetStateImage(kStateNormal, Picture(skin, L"global_btn_close_normal.png"));
    close->SetStateImage(kStateHover, hover);
    close->SetStateImage(kStatePressed, hover);
    return close;
}

void StartInstalledProduct(const std::wstring& path, int showCommand) {
    // An empty path returns before the shell is called at all.
    if (path.empty()) return;
    // The product runs as the user, not with the installer's elevation.
    OpenAsUser(path, L"", showCommand);
}
