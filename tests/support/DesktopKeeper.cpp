// Keeps the Wine desktop in use for a whole test run. Wine's desktop process
// ends as soon as no program uses the desktop, and the next test that makes a
// window starts it again as that test's child: it then holds CTest's output
// pipes, and so the test, open for as long as other tests keep the desktop
// busy, and a time-out that kills it breaks every window of the run after it.
// Started by wine-run --start-server, it owns one hidden window (none on the
// screen, none that a test could find) and lives until the server stops.
//   desktop_keeper.exe     prints "ready" once the desktop is up
#include <windows.h>

#include <cstdio>

int wmain() {
    const HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return 1;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    return 0;
}
