// A stand-in for a system DLL that a web page dropped into the download
// folder (built as winhttp.dll). Any process that loads it
// leaves "<its own path>.loaded" behind, and then fails to load it: a
// process that imports it ends at once instead of calling functions it lacks.
#include <windows.h>

#include "sys/Win32Handle.h"

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH + 8] = {};
    const DWORD length = ::GetModuleFileNameW(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return FALSE;
    ::lstrcatW(path, L".loaded");
    const FileHandle marker(
        ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return FALSE;
}
