// Keeps the Wine desktop in use for a whole test run. Wine's desktop process
// ends as soon as no program uses the desktop, and the next test that makes a
// window starts it again as that test's child: it then holds CTest's output
// pipes, and so the test, open for as long as other tests keep the desktop
// busy, and a time-out that kills it breaks every window of the run after it.
// Started by wine-run --start-server, it owns one hidden window (none on the
// screen, none that a test could find) and lives until the server stops.
//
// It also tells whether the desktop came up with its shell. Wine's desktop
// process registers the shell's window list with the COM service once, as it
// starts, and stays without a shell when the service manager was not up yet.
// What the installer opens for the user goes through that shell, so wine-run
// then starts the server again.
//   desktop_keeper.exe     prints "shell" or "no shell" once the desktop is up
#include <windows.h>

#include <cstdio>

#include "sys/ShellDispatch.h"

namespace {

// The desktop process registers its shell within a second of starting.
constexpr DWORD kShellWaitMs = 5000;
constexpr DWORD kShellPollMs = 100;

bool ShellAnswers() {
    const DWORD start = ::GetTickCount();
    for (;;) {
        {
            const shell_dispatch::ComApartment apartment;
            if (shell_dispatch::DesktopShellDispatch()) return true;
        }
        if (::GetTickCount() - start >= kShellWaitMs) return false;
        ::Sleep(kShellPollMs);
    }
}

void Say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

}  // namespace

int wmain() {
    const HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return 1;
    Say(ShellAnswers() ? "shell" : "no shell");
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    return 0;
}
