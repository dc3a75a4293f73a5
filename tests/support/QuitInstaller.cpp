// Ends a running installer's interactive phase the way its pages do: waits
// for its main window and posts the quit message to that window's thread.
//   quit_installer.exe [timeout ms]     exit code 0 when a window was found
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    const DWORD timeoutMs = argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 60000;
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < timeoutMs) {
        HWND window = ::FindWindowW(L"CorvanPkg-Window-81C048DD-73B6-41CB-82F0-88297C1E09B8", nullptr);
        if (window != nullptr && ::IsWindowVisible(window)) {
            ::PostThreadMessageW(::GetWindowThreadProcessId(window, nullptr), WM_QUIT, 0, 0);
            return 0;
        }
        ::Sleep(50);
    }
    return 1;
}
