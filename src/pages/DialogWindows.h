// The windows of the four modal dialogs: 400 x 200 tool windows owned by the
// main window, each owning its body (pages/DialogViews.h). The opener
// creates one, sets what its body needs and runs it with RunModalDialog
// (pages/ModalDialog.h); a window object lives for one opening.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "pages/DialogViews.h"
#include "report/LoggerServer.h"
#include "ui/BaseWindow.h"

class IResourceMgr;

// The cancel dialog's window classes, one per page that opens it.
inline constexpr wchar_t kBeginCancelClass[] = L"BeginChildCloseWnd";
inline constexpr wchar_t kCustomCancelClass[] = L"CustomeChildCloseWnd";

// Each constructor creates the hidden window and its body; it throws
// "create window error" when the window cannot be created.

class WarnWindow final : public CDialogWindow {
public:
    WarnWindow(const wchar_t* className, HWND parent, IResourceMgr* skin, ILoggerServer* logger = GetLoggerServer());
    // WarnView::kFromBeginPage or kFromCustomInstallPage.
    void SetMode(int32_t mode) { body_->SetMode(mode); }

private:
    WarnView* body_;
};

class ErrorWindow final : public CDialogWindow {
public:
    ErrorWindow(HWND parent, IResourceMgr* skin, ILoggerServer* logger = GetLoggerServer());
    // ErrorView::kAfterDownloadFailure or kAfterInstallFailure.
    void SetMode(int32_t mode) { body_->SetMode(mode); }

private:
    ErrorView* body_;
};

class DownloadReminderWindow final : public CDialogWindow {
public:
    DownloadReminderWindow(HWND parent, IResourceMgr* skin, ILoggerServer* logger = GetLoggerServer());
    void SetDownloadUrl(std::string url) { body_->SetDownloadUrl(std::move(url)); }

private:
    DownloadReminderView* body_;
};

class InstallReminderWindow final : public CDialogWindow {
public:
    InstallReminderWindow(HWND parent, IResourceMgr* skin, ILoggerServer* logger = GetLoggerServer());
    void SetPackagePath(std::wstring path) { body_->SetPackagePath(std::move(path)); }

private:
    InstallReminderView* body_;
};
