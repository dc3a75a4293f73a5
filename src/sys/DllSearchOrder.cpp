// The first code of the installer process, linked into the installer itself
// rather than the library (nothing refers to it): the DLL search leaves the
// program's folder, which is the user's download folder, before any other
// static initialiser can load a DLL, and every DLL imported with a delay
// comes from the system folder only.
#include <windows.h>

#include <delayimp.h>

#include <string>

#include "sys/SystemLibrary.h"

namespace {

struct DllSearchRestriction {
    DllSearchRestriction() { RestrictDllSearchToSystemFolder(); }
};

// Every other static initialiser has the default priority and runs after
// this one, whatever order the files are linked in.
__attribute__((init_priority(101))) const DllSearchRestriction g_dllSearchRestricted;

// gdiplus.dll is no KnownDLL on Windows 7, so a copy beside the program
// would win a load by name where the search could not be restricted. The
// delay-load helper asks this hook first and takes the module it returns.
FARPROC WINAPI LoadDelayedFromSystemFolder(unsigned notification, PDelayLoadInfo info) {
    if (notification != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr) return nullptr;
    std::wstring name;
    for (const char* c = info->szDll; *c != '\0'; ++c)
        name += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(LoadSystemLibrary(name.c_str())));
}

}  // namespace

// The name and type the delay-load helper looks for (declared in delayimp.h).
PfnDliHook __pfnDliNotifyHook2 = LoadDelayedFromSystemFolder;
