// The page shown instead of the first page when the product is already
// installed at the offered version or newer, in a 400 x 200 window: "打开"
// starts the installed product and ends the installer, "安装" goes on to the
// first page to install over it, the close button ends the installer.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "report/LoggerServer.h"
#include "ui/BaseView.h"

class CLayoutResource;

class CReminderView : public IBaseView {
public:
    enum WidgetId : int32_t {
        kBackgroundId = 0,
        kOpenId = 1,
        kInstallId = 2,
        kCloseId = 3,
        kIconId = 4,
        kTextId = 5,  // the title, the heading and the message
        kLayoutId = 6,
    };

    // Builds the page on mainWindow's client area and reports it shown.
    CReminderView(HWND mainWindow, IResourceMgr* skin, ILoggerServer* logger = GetLoggerServer());

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The installed product's executable, which "打开" starts; the main window
    // sets it each time it shows the page.
    void SetInstalledExePath(const std::wstring& path) { installedExePath_ = path; }
    const std::wstring& InstalledExePath() const { return installedExePath_; }

protected:
    void OnClick(int32_t index, LPARAM lParam) override;

private:
    void Build();
    void BuildTitleBar(CLayoutResource& root);
    void BuildBody(CLayoutResource& root);
    void ReportChoice(const char* choice);
    void ReportShown();

    ILoggerServer* logger_;
    std::wstring installedExePath_;
};
