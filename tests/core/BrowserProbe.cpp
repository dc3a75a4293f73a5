// Stands in for a browser that the installer starts: writes the command line
// it was given to "<its own path>.args" (UTF-16) and exits. The text appears
// under that name only once it is complete.
#include <windows.h>

#include <cwchar>
#include <string>

#include "sys/Win32Handle.h"

int wmain() {
    wchar_t self[MAX_PATH] = {};
    if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return 1;
    const std::wstring done = std::wstring(self) + L".args";
    const std::wstring writing = done + L".part";
    const wchar_t* line = ::GetCommandLineW();
    {
        const FileHandle file(
            ::CreateFileW(writing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return 2;
        DWORD written = 0;
        const DWORD bytes = static_cast<DWORD>(std::wcslen(line) * sizeof(wchar_t));
        if (!::WriteFile(file.Get(), line, bytes, &written, nullptr) || written != bytes) return 3;
    }
    return ::MoveFileExW(writing.c_str(), done.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
