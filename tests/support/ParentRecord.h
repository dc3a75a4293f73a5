// Who started a program the installer opens for the user: the parent probe
// (tests/sys/ParentProbe.cpp, built as tests/sys/parent_probe.exe) writes its
// parent's process id beside itself, and these read it back.
#pragma once

#include <windows.h>

#include <tlhelp32.h>

#include <string>

#include "sys/FileUtil.h"
#include "sys/Win32Handle.h"
#include "tests/support/ScratchFolder.h"

// The probe is started by another process (the shell, when all goes well), so
// it is waited for.
constexpr DWORD kParentProbeTimeoutMs = 30000;

// A copy of the built probe at builtProbe in the scratch folder, so that each
// test reads a record of its own; empty when it cannot be copied.
inline std::wstring PlaceParentProbe(const ScratchFolder& scratch, const std::wstring& builtProbe) {
    const std::wstring probe = scratch.Path(L"opened.exe");
    return ::CopyFileW(builtProbe.c_str(), probe.c_str(), FALSE) ? probe : std::wstring();
}

// The parent the probe at path recorded; 0 when it wrote none within timeoutMs.
inline DWORD RecordedParent(const std::wstring& probe, DWORD timeoutMs = kParentProbeTimeoutMs) {
    const std::wstring path = probe + L".parent";
    const DWORD start = ::GetTickCount();
    while (!FileExists(path)) {
        if (::GetTickCount() - start > timeoutMs) return 0;
        ::Sleep(50);
    }
    const FileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    char text[32] = {};
    DWORD read = 0;
    ::ReadFile(file.Get(), text, sizeof text - 1, &read, nullptr);
    return static_cast<DWORD>(std::stoul(text));
}

// Wine's desktop process, which plays the shell; 0 when none runs.
inline DWORD ExplorerProcessId() {
    const KernelHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry))
        if (::lstrcmpiW(entry.szExeFile, L"explorer.exe") == 0) return entry.th32ProcessID;
    return 0;
}
