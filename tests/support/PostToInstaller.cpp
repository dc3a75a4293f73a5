// Posts WM_CLOSE to a running installer's main window, as the system does
// when a user closes it from outside (Alt+F4, the taskbar, a task manager):
// the test's display has no window manager to send it.
//   post_to_installer.exe close      exit code 0 when the window existed
#include <windows.h>

#include <cwchar>

#include "app/SingleInstance.h"

namespace {

constexpr DWORD kFindTimeoutMs = 10000;
constexpr DWORD kFindPollMs = 50;

HWND FindInstaller() {
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < kFindTimeoutMs) {
        if (HWND window = ::FindWindowW(kMainWindowClassName, nullptr)) return window;
        ::Sleep(kFindPollMs);
    }
    return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 || std::wcscmp(argv[1], L"close") != 0) return 2;
    HWND window = FindInstaller();
    if (window == nullptr) return 1;
    return ::PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
}
