#include "app/SingleInstance.h"

#include <cwchar>

namespace {

constexpr int kClassNameChars = 260;  // GetClassNameW reads at most 259

BOOL CALLBACK FindMainWindow(HWND window, LPARAM found) {
    wchar_t name[kClassNameChars] = {};
    ::GetClassNameW(window, name, kClassNameChars);
    if (std::wcscmp(name, kMainWindowClassName) != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// True when the name was free and the mutex is ours now. A global name that
// this process may not open was made by an instance of another session.
bool CreateOwnedMutex(KernelHandle& mutex, const wchar_t* name) {
    mutex.Reset(::CreateMutexW(nullptr, TRUE, name));
    const DWORD error = ::GetLastError();
    if (!mutex) return error != ERROR_ACCESS_DENIED;
    return error != ERROR_ALREADY_EXISTS;
}

}  // namespace

bool CSingleInstanceGuard::Acquire() {
    const bool first = CreateOwnedMutex(mutex_, kSingleInstanceMutexName) &&
                       CreateOwnedMutex(globalMutex_, kGlobalSingleInstanceMutexName);
    if (first) return true;
    globalMutex_.Reset();
    mutex_.Reset();
    return false;
}

bool ActivateRunningInstance() {
    HWND window = nullptr;
    ::EnumWindows(&FindMainWindow, reinterpret_cast<LPARAM>(&window));
    if (window == nullptr) return false;
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    if (processId != 0) ::AllowSetForegroundWindow(processId);
    ::PostMessageW(window, WM_PKG_ACTIVATE, 0, 0);
    return true;
}
