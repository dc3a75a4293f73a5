// Tarvel.exe: the stand-in product that install.exe carries and installs. Its
// version resource holds the version the build names, which the installer
// reads to tell which version is installed. Started, it records how it was
// started in the stand-in log, shows a small window (unless told to start
// hidden) and ends by itself within seconds, so that nothing a test or the
// demo starts outlives it.
#include <winsock2.h>

#include <windows.h>

#include <string>

#include "StandInLog.h"
#include "sys/Win32Handle.h"

namespace {

constexpr UINT kLifetimeMilliseconds = 5000;
constexpr UINT_PTR kLifetimeTimer = 1;
constexpr wchar_t kWindowClass[] = L"TarvelStandInProduct";
constexpr wchar_t kTitle[] = L"Tarvel";
constexpr wchar_t kCaption[] = L"Tarvel " TARVEL_STANDIN_VERSION;
constexpr int kWidth = 360;
constexpr int kHeight = 160;

long long StartupShowCommand() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
}

std::wstring CurrentFolder() {
    DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return {};
    std::wstring folder(needed, L'\0');
    DWORD length = ::GetCurrentDirectoryW(needed, folder.data());
    folder.resize(length < needed ? length : 0);
    return folder;
}

void Paint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window, &paint);
    RECT client;
    ::GetClientRect(window, &client);
    ::DrawTextW(dc, kCaption, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::EndPaint(window, &paint);
}

// The window is destroyed by its owner in wWinMain; closing it or the end of
// its lifetime only ends the message loop.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            Paint(window);
            return 0;
        case WM_TIMER:
        case WM_CLOSE:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kWindowClass;
    return ::RegisterClassExW(&windowClass) != 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    StandInLogLine(L"product")
        .Text("command_line", ::GetCommandLineW())
        .Number("show_command", StartupShowCommand())
        .Text("cwd", CurrentFolder())
        .Append();
    if (!RegisterWindowClass(instance)) return 1;
    WindowHandle window(::CreateWindowExW(0, kWindowClass, kTitle, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                                          CW_USEDEFAULT, CW_USEDEFAULT, kWidth, kHeight, nullptr, nullptr, instance,
                                          nullptr));
    if (!window) return 1;
    ::SetTimer(window.Get(), kLifetimeTimer, kLifetimeMilliseconds, nullptr);
    ::ShowWindow(window.Get(), showCommand);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
