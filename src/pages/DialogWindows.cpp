/*
 * Builds each dialog window and then its body on that window's handle. CDialogWindow's constructor
 * runs first, as a base class always does, so Hwnd() is already valid when the view is built.
 * Ownership of the view passes to the window's view member, and a typed pointer is kept for the
 * setters. The error and reminder windows use fixed class names; the cancel window takes its class
 * name from the caller.
 */
#include "pages/DialogWindows.h"

#include <memory>

namespace {

constexpr wchar_t kErrorClass[] = L"ProgressChildCloseWnd";
constexpr wchar_t kDownloadReminderClass[] = L"ProgressDReminderWnd";
constexpr wchar_t kInstallReminderClass[] = L"ProgressIReminderWnd";

// Hands the body to the window, which owns it, and keeps a typed pointer.
template <typename Body>
Body* Attach(CDialogWindow& window, std::unique_ptr<Body> body) {
    // The pointer is read before the move, because body is left empty once window.view takes it.
    Body* raw = body.get();
    window.view = std::move(body);
    return raw;
}

}  // namespace

// The class name comes from the caller, one per page that opens the cancel dialog.
WarnWindow::WarnWindow(const wchar_t* className, HWND parent, IResourceMgr* skin, ILoggerServer* logger)
    : CDialogWindow(className, parent), body_(Attach(*this, std::make_unique<WarnView>(Hwnd(), skin, logger))) {}

ErrorWindow::ErrorWindow(HWND parent, IResourceMgr* skin, ILoggerServer* logger)
    : CDialogWindow(kErrorClass, parent), body_(Attach(*this, std::make_unique<ErrorView>(Hwnd(), skin, logger))) {}

DownloadReminderWindow::DownloadReminderWindow(HWND parent, IResourceMgr* skin, ILoggerServer* logger)
    : CDialogWindow(kDownloadReminderClass, parent),
      body_(Attach(*this, std::make_unique<DownloadReminderView>(Hwnd(), skin, logger))) {}

InstallReminderWindow::InstallReminderWindow(HWND parent, IResourceMgr* skin, ILoggerServer* logger)
    : CDialogWindow(kInstallReminderClass, parent),
      body_(Attach(*this, std::make_unique<InstallReminderView>(Hwnd(), skin, logger))) {}
