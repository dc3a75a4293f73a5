// The one way a dialog is run: modal to its owner inside a local message loop
// of the code that opens it (the cancel dialog from the begin and the
// custom-install pages, the error and reminder dialogs from the progress
// page).
//
// Threads: the user-interface thread that owns both windows. The loop runs
// inside the opener's window procedure; the outer loop resumes after it.
#pragma once

#include <windows.h>

#include "ui/BaseWindow.h"

// Shows dialog centred over owner (moved the least needed to stay inside the
// work area of owner's monitor), paints it, and runs GetMessageW until it
// answers 0 or fails: the cancel and error dialogs end themselves by posting
// WM_CLOSE and WM_QUIT to their window, the reminder dialogs with
// PostQuitMessage(0), which this loop consumes (an opener that means to end
// the installer posts its own quit message afterwards).
//
// Only messages addressed to the dialog are translated and dispatched; input
// and posted messages for every other window, the owner's included, are
// dropped. Paint requests of other windows are still served: a WM_PAINT left
// unanswered would come back at once, forever, and the owner behind the
// dialog keeps its picture.
//
// Answers whether choiceMessage (WM_PKG_CANCEL_CONFIRMED, WM_PKG_RETRY; 0 for
// none) was seen addressed to the dialog. The dialog's native window is
// destroyed before returning if it still exists; the caller still owns and
// deletes the object. Typical use:
//
//     ErrorWindow dialog(mainWindow, skin);
//     dialog.SetMode(ErrorView::kAfterDownloadFailure);
//     const bool retry = RunModalDialog(dialog, mainWindow, WM_PKG_RETRY);
bool RunModalDialog(CDialogWindow& dialog, HWND owner, UINT choiceMessage);
