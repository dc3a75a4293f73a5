// Stands in for a program the installer opens for the user: writes the
// process id of its parent, in decimal, to "<its own path>.parent" and exits.
// The text appears under that name only once it is complete.
#include <windows.h>

#include <tlhelp32.h>

#include <string>

#include "sys/Win32Handle.h"

namespace {

DWORD ParentProcessId() {
    const KernelHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = ::GetCurrentProcessId();
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry))
        if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
    return 0;
}

}  // namespace

int wmain() {
    wchar_t self[MAX_PATH] = {};
    if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return 1;
    const std::wstring done = std::wstring(self) + L".parent";
    const std::wstring writing = done + L".part";
    const std::string text = std::to_string(ParentProcessId());
    {
        const FileHandle file(
            ::CreateFileW(writing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (!file || !::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
            return 2;
    }
    return ::MoveFileExW(writing.c_str(), done.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 3;
}
