// Keeps a second copy of the installer from running: the first instance owns
// a named mutex for its whole life, under its own name in the session and
// under the same name in the global namespace, since a second session (fast
// user switching, remote desktop) would otherwise install into the same
// folder and registry at the same time. A second one finds the first one's
// main window by its class and asks it to come to the front; in another
// session there is none to find and it just leaves.
#pragma once

#include "sys/Win32Handle.h"
#include "ui/PkgMessages.h"

inline constexpr wchar_t kSingleInstanceMutexName[] = L"CorvanPkg-Event-81C048DD-73B6-41CB-82F0-88297C1E09B8";
inline constexpr wchar_t kGlobalSingleInstanceMutexName[] =
    L"Global\\CorvanPkg-Event-81C048DD-73B6-41CB-82F0-88297C1E09B8";
inline constexpr wchar_t kMainWindowClassName[] = L"CorvanPkg-Window-81C048DD-73B6-41CB-82F0-88297C1E09B8";

class CSingleInstanceGuard {
public:
    // Creates both mutexes with initial ownership; false when another
    // instance already holds either (the handles are then closed at once).
    bool Acquire();

private:
    // Ownership ends with the handles; they are never released first.
    KernelHandle mutex_;
    KernelHandle globalMutex_;
};

// Posts WM_PKG_ACTIVATE to the first top-level window of the main window
// class, after allowing its process to take the foreground (a process may
// bring its window to the front only while the user's last input went to
// it, or with the foreground owner's leave); false when there is none.
bool ActivateRunningInstance();
