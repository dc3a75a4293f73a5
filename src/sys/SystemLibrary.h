// DLLs loaded at run time, from folders only administrators can write.
//
// The installer runs elevated from the user's download folder, where a web
// page can drop files unasked. Windows looks for a DLL that is not one of its
// KnownDLLs in the program's own folder first, so the shipped executables
// import only KnownDLLs and load every other DLL here: a system DLL from the
// system folder, our own DLLs by their full path. Header-only: the reporting
// DLLs use it too.
#pragma once

#include <windows.h>

#include <string>

#include "sys/Win32Handle.h"

// Windows 7 learnt the LOAD_LIBRARY_SEARCH_* flags with an update; without it
// LoadLibraryExW refuses them with ERROR_INVALID_PARAMETER.
inline bool SearchFlagsRefused() { return ::GetLastError() == ERROR_INVALID_PARAMETER; }

// The system folder followed by fileName, or empty.
inline std::wstring SystemFolderPath(const wchar_t* fileName) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(folder, length) + L'\\' + fileName;
}

// fileName ("winhttp.dll") from the system folder, its own imports from there
// too; null when it is missing.
inline HMODULE LoadSystemLibrary(const wchar_t* fileName) {
    const HMODULE module = ::LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module != nullptr || !SearchFlagsRefused()) return module;
    const std::wstring path = SystemFolderPath(fileName);
    if (path.empty()) return nullptr;
    // The altered search order starts in the DLL's own folder and never
    // visits the program's folder.
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// A DLL of ours by its full path ("C:\\Folder\\Name.dll"); its imports come from
// its own folder and the system folder. Null for any other kind of path (a
// bare name would be searched for, a share is writable by others) or a
// missing file, and null on a Windows 7 without the update that brought the
// safe search (KB2533623): there the search cannot be kept from the
// program's folder for what our DLLs and the system DLLs they pull in load
// later, so the reporting stays off.
inline HMODULE LoadLibraryAtPath(const std::wstring& path) {
    const bool onDrive = path.size() > 3 && path[1] == L':' && path[2] == L'\\';
    if (!onDrive) return nullptr;
    const DWORD searchOwnFolders = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
    return ::LoadLibraryExW(path.c_str(), nullptr, searchOwnFolders);
}

// Makes the system folder the only place a DLL loaded by name is looked for,
// for the rest of the process: the first thing the installer does. Where the
// update is missing, at least the current folder leaves the search.
inline void RestrictDllSearchToSystemFolder() {
    using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    const auto setDefault = reinterpret_cast<SetDefaultDirectories>(
        reinterpret_cast<void*>(::GetProcAddress(kernel32, "SetDefaultDllDirectories")));
    if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    ::SetDllDirectoryW(L"");
}

// Owner of a system DLL loaded by LoadSystemLibrary and the functions it
// resolves; a missing DLL resolves every name to null.
class CSystemLibrary {
public:
    explicit CSystemLibrary(const wchar_t* fileName) : module_(LoadSystemLibrary(fileName)) {}

    bool IsLoaded() const { return module_.IsValid(); }

    template <typename Fn>
    Fn Resolve(const char* name) const {
        if (!module_) return nullptr;
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module_.Get(), name)));
    }

private:
    ModuleHandle module_;
};
