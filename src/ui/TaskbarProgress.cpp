/*
 * Drives one window's taskbar button. The taskbar object is created lazily, on the first progress
 * call after the shell's button-created message. It is kept until the next such message or
 * destruction. Each call does nothing while the object is unavailable, and a failed creation is
 * not retried until the button is announced again.
 */
#include "ui/TaskbarProgress.h"

#include <shobjidl.h>

CTaskbarButton::CTaskbarButton(HWND window, TaskbarFactory create)
    : window_(window), create_(create), buttonCreatedMessage_(::RegisterWindowMessageW(L"TaskbarButtonCreated")) {
    // The installer runs elevated; the shell does not, and its message would
    // be filtered out without this.
    if (buttonCreatedMessage_ != 0) {
        ::ChangeWindowMessageFilterEx(window_, buttonCreatedMessage_, MSGFLT_ALLOW, nullptr);
    }
    // Only a successful start is balanced at destruction; S_FALSE, already started on this thread,
    // counts as success.
    comStarted_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

CTaskbarButton::~CTaskbarButton() {
    // Released before COM is uninitialised, since the object belongs to COM.
    ReleaseTaskbar();
    if (comStarted_) ::CoUninitialize();
}

bool CTaskbarButton::HandleMessage(UINT message) {
    // The zero check keeps a failed registration from matching message 0.
    if (buttonCreatedMessage_ == 0 || message != buttonCreatedMessage_) return false;
    // A restarted shell has a new taskbar: the old object is dead.
    ReleaseTaskbar();
    buttonReady_ = true;
    creationFailed_ = false;
    return true;
}

ITaskbarList3* CTaskbarButton::CreateShellTaskbar() {
    ITaskbarList3* created = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                  reinterpret_cast<void**>(&created))) ||
        created == nullptr)
        return nullptr;
    if (FAILED(created->HrInit())) {
        created->Release();
        return nullptr;
    }
    return created;
}

ITaskbarList3* CTaskbarButton::Taskbar() {
    // creationFailed_ stops the factory from being called again after one failure.
    if (taskbar_ != nullptr || !buttonReady_ || creationFailed_) return taskbar_;
    taskbar_ = create_();
    creationFailed_ = taskbar_ == nullptr;
    return taskbar_;
}

void CTaskbarButton::ReleaseTaskbar() {
    if (taskbar_ == nullptr) return;
    taskbar_->Release();
    taskbar_ = nullptr;
}

void CTaskbarButton::ShowPercent(int32_t percent) {
    ITaskbarList3* taskbar = Taskbar();
    if (taskbar == nullptr) return;
    // Clamped to 0..100, so -5 shows 0 and 130 shows 100.
    const ULONGLONG done = percent < 0 ? 0 : (percent > 100 ? 100 : static_cast<ULONGLONG>(percent));
    taskbar->SetProgressState(window_, TBPF_NORMAL);
    taskbar->SetProgressValue(window_, done, 100);
}

void CTaskbarButton::ShowError() {
    if (ITaskbarList3* taskbar = Taskbar()) taskbar->SetProgressState(window_, TBPF_ERROR);
}

void CTaskbarButton::Clear() {
    if (ITaskbarList3* taskbar = Taskbar()) taskbar->SetProgressState(window_, TBPF_NOPROGRESS);
}
