// The installer's first page: logo and name, the install-now button, the
// user agreement (a check box that must be ticked to install, and a link that
// opens the agreement in the browser), and the way to the custom-install
// page. Clicks become page requests to the main window or the cancel dialog.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "pages/CancelPrompt.h"
#include "report/LoggerServer.h"
#include "ui/BaseView.h"

class CButtonResource;
class CCheckboxResource;
class CTextResource;

class CBeginView : public IBaseView {
public:
    // Builds the page on mainWindow's client area and reports it shown.
    CBeginView(HWND mainWindow, IResourceMgr* skin, ILoggerServer* logger = GetLoggerServer());

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The main window allows installing (free space, package state); called
    // each time it shows the page. Installing also needs the agreement
    // ticked. Does not repaint.
    void SetInstallEnabled(bool enabled);

    bool Agreed() const { return agreed_; }
    // The cancel dialog's window while it is open, or null.
    HWND CancelDialog() const { return cancel_.DialogWindow(); }

protected:
    bool UpdateWidgetStates(int32_t index, UINT message) override;
    void OnClick(int32_t index, LPARAM lParam) override;
    // Hands an address to the user's browser, opened by the shell rather than
    // the elevated installer where the shell allows it.
    virtual void OpenAddress(const std::wstring& address);

private:
    void Build();
    void ToggleAgreement();
    void OpenAgreement();

    ILoggerServer* logger_;
    CCancelPrompt cancel_;
    bool agreed_ = true;
    bool installEnabled_ = true;
    CButtonResource* close_ = nullptr;
    CButtonResource* install_ = nullptr;
    CButtonResource* customLink_ = nullptr;
    CButtonResource* agreementLink_ = nullptr;
    CCheckboxResource* agreement_ = nullptr;
    CTextResource* hint_ = nullptr;
};
