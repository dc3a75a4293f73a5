// The bodies of the four modal dialogs: the cancel dialog (WarnView), the
// network error dialog (ErrorView) and the manual download and manual
// installation dialogs (DownloadReminderView, InstallReminderView). All four
// show one surface, a title bar over an icon, a heading, a message and two
// buttons, filled from a row of content per dialog, and paint as layered
// windows. A click on a button writes its record, acts, and ends the dialog.
//
// Threads: user-interface thread only, inside the opener's local loop
// (pages/ModalDialog.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

#include "report/LoggerServer.h"
#include "ui/BaseView.h"

// Which dialog a view is: selects its content row.
enum class DialogKind { kCancel, kNetworkError, kManualDownload, kManualInstall };

class CDialogView : public IBaseView {
public:
    // Button ids; the cancel dialog's close button is the third.
    static constexpr int32_t kFirstButtonId = 1;
    static constexpr int32_t kSecondButtonId = 2;
    static constexpr int32_t kCloseButtonId = 3;

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    CDialogView(HWND dialog, IResourceMgr* skin, ILoggerServer* logger, DialogKind kind);

    // The dialog's own reaction to a click on the button with id.
    virtual void OnButton(int32_t id) = 0;
    // Ends the loop that runs the dialog. The cancel and error dialogs hide
    // and close their window; the reminder dialogs end the loop only.
    virtual void EndDialog();

    ILoggerServer* Logger() const { return logger_; }

private:
    void Build(DialogKind kind);
    LRESULT OnPress(WPARAM wParam, LPARAM lParam);
    LRESULT OnRelease(WPARAM wParam, LPARAM lParam);
    bool IsButton(int32_t index) const;

    ILoggerServer* logger_;
};

class WarnView final : public CDialogView {
public:
    // Where the cancel dialog was opened: selects its click records' page.
    static constexpr int32_t kFromBeginPage = 1;
    static constexpr int32_t kFromCustomInstallPage = 2;

    WarnView(HWND dialog, IResourceMgr* skin, ILoggerServer* logger = GetLoggerServer());
    void SetMode(int32_t mode) { mode_ = mode; }

private:
    void OnButton(int32_t id) override;
    int32_t mode_ = kFromBeginPage;
};

class ErrorView final : public CDialogView {
public:
    static constexpr int32_t kAfterDownloadFailure = 1;
    static constexpr int32_t kAfterInstallFailure = 2;

    ErrorView(HWND dialog, IResourceMgr* skin, ILoggerServer* logger = GetLoggerServer());
    void SetMode(int32_t mode) { mode_ = mode; }

private:
    void OnButton(int32_t id) override;
    int32_t mode_ = kAfterDownloadFailure;
};

class DownloadReminderView final : public CDialogView {
public:
    DownloadReminderView(HWND dialog, IResourceMgr* skin, ILoggerServer* logger = GetLoggerServer());
    // The package's address; opened on "确认" only when it is an http or
    // https address.
    void SetDownloadUrl(std::string url) { downloadUrl_ = std::move(url); }

private:
    void OnButton(int32_t id) override;
    void EndDialog() override;
    std::string downloadUrl_;
};

class InstallReminderView final : public CDialogView {
public:
    InstallReminderView(HWND dialog, IResourceMgr* skin, ILoggerServer* logger = GetLoggerServer());
    // The downloaded full installer; started on "确认" when the file exists.
    void SetPackagePath(std::wstring path) { packagePath_ = std::move(path); }

private:
    void OnButton(int32_t id) override;
    void EndDialog() override;
    std::wstring packagePath_;
};
