// The custom-install page: the install folder in an edit box with a browse
// link, the space the product needs and the space free on the folder's
// drive, an opt-in to the user-experience programme, install and back. It
// keeps the chosen folder and the opt-in for the main window.
//
// A typed or browsed folder is taken only when it is a plain folder path on a
// drive (pages/InstallChoice.h); anything else puts the previous folder back
// in the edit box.
//
// Threads: user-interface thread only; the package information and the
// drive's free space are read synchronously.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "pages/CancelPrompt.h"
#include "report/LoggerServer.h"
#include "server/PkgInfo.h"
#include "ui/BaseView.h"

class CButtonResource;
class CCheckboxResource;
class CEditResource;
class CTextResource;

class CCustomeView : public IBaseView {
public:
    // Builds the page on mainWindow's client area (the edit box becomes a
    // native child of mainWindow; throws "create widget error" when it cannot)
    // and reports it shown. pkgInfo gives the space the product needs.
    CCustomeView(HWND mainWindow, IResourceMgr* skin, ILoggerServer* logger = GetLoggerServer(),
                 IPkgInfo* pkgInfo = GetPkgInfo());

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Takes folder as the install folder when it is acceptable, with the
    // product's subfolder appended unless it already has it or the main window
    // cleared that for this call; otherwise the edit box shows the previous
    // folder again. Refreshes the space texts and the install button.
    void SetInstallPath(const std::wstring& folder);
    // Empty until a folder was accepted.
    const std::wstring& InstallPath() const { return installPath_; }
    // The next SetInstallPath takes its folder as it is (the installed
    // product's folder); later ones append again, whatever that call did.
    void ClearAppendFolder() { appendFolder_ = false; }
    bool JoinPlan() const { return joinPlan_; }
    bool EnoughSpace() const { return enoughSpace_; }
    // The edit box's native control.
    HWND EditControl() const;
    // The cancel dialog's window while it is open, or null.
    HWND CancelDialog() const { return cancel_.DialogWindow(); }

protected:
    bool UpdateWidgetStates(int32_t index, UINT message) override;
    void OnClick(int32_t index, LPARAM lParam) override;

    enum class Browsed { kCancelled, kFolder, kNotAFolder };
    // The system folder browser over the main window.
    virtual Browsed BrowseForFolder(std::wstring& folder);

private:
    void Build();
    void Browse();
    bool RefreshSpace();
    // The folder that path would install into, or empty when path is refused.
    std::wstring ResolveFolder(const std::wstring& path, bool appendFolder) const;
    LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnEditColour(HDC dc);

    ILoggerServer* logger_;
    IPkgInfo* pkgInfo_;
    CCancelPrompt cancel_;
    std::wstring installPath_;
    bool enoughSpace_ = false;
    bool joinPlan_ = true;
    bool appendFolder_ = true;
    CButtonResource* back_ = nullptr;
    CButtonResource* browse_ = nullptr;
    CButtonResource* install_ = nullptr;
    CEditResource* edit_ = nullptr;
    CTextResource* required_ = nullptr;
    CTextResource* free_ = nullptr;
    CTextResource* warning_ = nullptr;
    CCheckboxResource* joinBox_ = nullptr;
};
