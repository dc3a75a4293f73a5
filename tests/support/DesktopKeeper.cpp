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
//
// It then holds every object on that route until the server stops. Wine's
// desktop process registers an interface for calls while a client holds an
// object of it, and when the last one goes it waits, on its only COM thread,
// for the calls still coming in on that interface, which wait for that same
// thread: a test program's release racing the next one's call hung the shell,
// and every window after it, in 2 of 5 full runs. Held by the keeper, no
// interface of the route loses its last object.
//   desktop_keeper.exe     prints "shell" or "no shell" once the desktop is up
#include <windows.h>

#include <cstdio>
#include <memory>

#include "sys/ShellDispatch.h"

namespace {

// The desktop process registers its shell within a second of starting.
constexpr DWORD kShellWaitMs = 5000;
constexpr DWORD kShellPollMs = 100;

// The route to the shell, held in an apartment that outlives it: members go
// in reverse order.
struct HeldRoute {
    std::unique_ptr<shell_dispatch::ComApartment> apartment;
    shell_dispatch::DesktopRoute route;
};

// Each try has an apartment of its own, as a test program's call would.
HeldRoute WaitForShell() {
    const DWORD start = ::GetTickCount();
    for (;;) {
        HeldRoute held{std::make_unique<shell_dispatch::ComApartment>(), {}};
        held.route = shell_dispatch::WalkDesktopRoute();
        if (held.route.shell || ::GetTickCount() - start >= kShellWaitMs) return held;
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
    const HeldRoute held = WaitForShell();
    Say(held.route.shell ? "shell" : "no shell");
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    return 0;
}
