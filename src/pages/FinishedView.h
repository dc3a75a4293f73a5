// The last page, shown once the product is installed: the logo, a welcome
// line, the slogan and "立即体验", which starts the installed product. Either
// of its two buttons ends the installer.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "report/LoggerServer.h"
#include "ui/BaseView.h"

class CFinishedView : public IBaseView {
public:
    enum WidgetId : int32_t {
        kBackgroundId = 0,
        kCloseId = 1,
        kStartId = 2,
        kLogoId = 3,
        kTextId = 4,  // the welcome line and the slogan
        kLayoutId = 5,
    };

    // Builds the page on mainWindow's client area; reports nothing.
    CFinishedView(HWND mainWindow, IResourceMgr* skin, ILoggerServer* logger = GetLoggerServer());

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The installed product's executable, set by the finish step when the page
    // is entered.
    void SetProductPath(const std::wstring& path) { productPath_ = path; }
    const std::wstring& ProductPath() const { return productPath_; }

protected:
    void OnClick(int32_t index, LPARAM lParam) override;

private:
    void Build();
    void Report(const char* eventName, const char* action);

    ILoggerServer* logger_;
    std::wstring productPath_;
};
