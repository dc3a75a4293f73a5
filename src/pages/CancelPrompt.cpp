/*
 * Confirms a close request through the cancel dialog. Close either raises the dialog that is
 * already open, or builds a WarnWindow over the main window, gives it the origin's mode and runs
 * it modally. dialog_ holds the dialog's window only while that run lasts, which is how a close
 * request arriving during the run is told apart.
 */
#include "pages/CancelPrompt.h"

#include <memory>

#include "pages/DialogWindows.h"
#include "pages/ModalDialog.h"
#include "pages/PageEvents.h"
#include "sys/CorvanError.h"
#include "ui/BaseView.h"
#include "ui/PkgMessages.h"

CCancelPrompt::CCancelPrompt(IBaseView& page, IResourceMgr* skin, ILoggerServer* logger, CancelOrigin origin)
    : page_(page), skin_(skin), logger_(logger), origin_(origin) {}

LRESULT CCancelPrompt::Close() {
    if (dialog_ != nullptr) {
        page_.ShowAndActivate(dialog_, true);
        ::SetWindowPos(dialog_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return 0;
    }
    const HWND mainWindow = page_.Hwnd();
    std::unique_ptr<WarnWindow> dialog;
    try {
        dialog = std::make_unique<WarnWindow>(origin_.dialogClass, mainWindow, skin_, logger_);
    } catch (const CorvanError&) {
        // Without its dialog a close request cannot be confirmed: it is ignored.
        return 0;
    }
    dialog->SetMode(origin_.mode);
    dialog_ = dialog->Hwnd();
    // The message waited for is the one WarnView posts when its first button is pressed.
    const bool confirmed = RunModalDialog(*dialog, mainWindow, WM_PKG_CANCEL_CONFIRMED);
    if (confirmed) {
        ReportCancelInstall(logger_, origin_.windowsName);
        ::ShowWindow(mainWindow, SW_HIDE);
        ::PostQuitMessage(0);
    }
    dialog_ = nullptr;
    return 0;
}
