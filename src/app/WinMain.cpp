// The installer's entry point. It takes no arguments; whatever is passed is
// ignored, and it always exits with code 0.
#include <windows.h>

#include "app/EntrySequence.h"
#include "app/SingleInstance.h"
#include "sys/Folders.h"
#include "sys/SystemLibrary.h"

namespace {
// Objects of one file are built in the order they are defined: no DLL is
// loaded at run time before the search has left the program's folder, which
// is the user's download folder.
const bool g_dllSearchRestricted = (RestrictDllSearchToSystemFolder(), true);
// Created before the entry runs, deleted with its contents at process exit,
// also when a second instance leaves early.
TempCacheFolderLifetime g_tempCacheFolder;
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    CSingleInstanceGuard guard;
    if (!guard.Acquire()) {
        ActivateRunningInstance();
        return 0;
    }
    CEntrySequence(instance).Run();
    return 0;
}
