// Runs the installer built beside the tests (build/win/TarvelSetup.exe) as a
// child process and waits for it with a deadline; RunInstallerAndQuit ends
// its interactive phase the way its pages do, with the quit message, once its
// window shows.
#pragma once

#include <windows.h>

#include <string>

#include "sys/FileUtil.h"
#include "sys/Win32Handle.h"

// The build tree's root as seen from a test executable in build/win/tests/<sub>/.
inline std::wstring BuildTreeFolder() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return GetDirectoryPart(GetDirectoryPart(self) + L"..\\..\\");
}

inline std::wstring InstallerPath() { return BuildTreeFolder() + L"TarvelSetup.exe"; }

struct ProcessResult {
    bool finished = false;
    DWORD exitCode = 0;
    // RunInstallerAndQuit: from posting the quit message to the process's end.
    DWORD quitToExitMs = 0;
    // RunInstallerAndQuit: the main window showed before the process ended.
    bool windowShown = false;
};

// Starts the program and waits up to timeoutMs; a program still running then
// is terminated and reported as not finished.
inline ProcessResult RunProgram(const std::wstring& path, DWORD timeoutMs) {
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ProcessResult result;
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return result;
    }
    KernelHandle process(info.hProcess);
    KernelHandle thread(info.hThread);
    if (::WaitForSingleObject(process.Get(), timeoutMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.Get(), 1);
        return result;
    }
    result.finished = true;
    ::GetExitCodeProcess(process.Get(), &result.exitCode);
    return result;
}

// The main window of the process, or null.
inline HWND FindInstallerWindow(DWORD processId) {
    HWND found = nullptr;
    for (HWND window =
             ::FindWindowExW(nullptr, nullptr, L"CorvanPkg-Window-81C048DD-73B6-41CB-82F0-88297C1E09B8", nullptr);
         window != nullptr && found == nullptr;
         window = ::FindWindowExW(nullptr, window, L"CorvanPkg-Window-81C048DD-73B6-41CB-82F0-88297C1E09B8", nullptr)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == processId && ::IsWindowVisible(window)) found = window;
    }
    return found;
}

// Starts the installer, waits for its window (or its end, whichever comes
// first), posts the quit message to its window's thread and waits for the
// rest of timeoutMs.
inline ProcessResult RunInstallerAndQuit(const std::wstring& path, DWORD timeoutMs) {
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ProcessResult result;
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return result;
    }
    KernelHandle process(info.hProcess);
    KernelHandle thread(info.hThread);
    const DWORD start = ::GetTickCount();
    DWORD quitAt = 0;
    while (::GetTickCount() - start < timeoutMs) {
        if (::WaitForSingleObject(process.Get(), 50) == WAIT_OBJECT_0) break;
        if (HWND window = FindInstallerWindow(info.dwProcessId)) {
            quitAt = ::GetTickCount();
            ::PostThreadMessageW(::GetWindowThreadProcessId(window, nullptr), WM_QUIT, 0, 0);
            break;
        }
    }
    const DWORD spent = ::GetTickCount() - start;
    if (::WaitForSingleObject(process.Get(), spent < timeoutMs ? timeoutMs - spent : 0) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.Get(), 1);
        return result;
    }
    if (quitAt != 0) result.quitToExitMs = ::GetTickCount() - quitAt;
    result.windowShown = quitAt != 0;
    result.finished = true;
    ::GetExitCodeProcess(process.Get(), &result.exitCode);
    return result;
}
