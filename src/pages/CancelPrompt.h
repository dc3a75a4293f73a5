// The close procedure of the begin and the custom-install pages: the cancel
// dialog asks whether to give up; confirming reports it, hides the main
// window and ends the installer. A close request that arrives while the
// dialog is open (the loop still delivers sent messages) only brings the
// dialog to the front.
//
// Threads: user-interface thread only; Close runs the dialog's local loop
// inside the page's window procedure.
#pragma once

#include <windows.h>

#include <cstdint>

class IBaseView;
class IResourceMgr;
class ILoggerServer;

struct CancelOrigin {
    const wchar_t* dialogClass;  // kBeginCancelClass or kCustomCancelClass
    int32_t mode;                // WarnView::kFromBeginPage or kFromCustomInstallPage
    const char* windowsName;     // windows_name of pCancelInstall
};

class CCancelPrompt {
public:
    // page paints the main window; the prompt lives as long as the page.
    CCancelPrompt(IBaseView& page, IResourceMgr* skin, ILoggerServer* logger, CancelOrigin origin);
    CCancelPrompt(const CCancelPrompt&) = delete;
    CCancelPrompt& operator=(const CCancelPrompt&) = delete;

    // WM_CLOSE and the close button; answers 0, the window procedure's result.
    LRESULT Close();
    // The open dialog's window, or null.
    HWND DialogWindow() const { return dialog_; }

private:
    IBaseView& page_;
    IResourceMgr* skin_;
    ILoggerServer* logger_;
    CancelOrigin origin_;
    HWND dialog_ = nullptr;
};
