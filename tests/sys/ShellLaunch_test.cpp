#include "sys/ShellLaunch.h"

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <string>

#include "sys/FileUtil.h"
#include "sys/Win32Handle.h"
#include "tests/support/ScratchFolder.h"

namespace {

constexpr DWORD kProbeTimeoutMs = 30000;

std::wstring ParentProbe(const ScratchFolder& scratch) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring probe = scratch.Path(L"opened.exe");
    return ::CopyFileW((GetDirectoryPart(self) + L"parent_probe.exe").c_str(), probe.c_str(), FALSE) ? probe
                                                                                                     : std::wstring();
}

// The parent the probe recorded; 0 when it never wrote one.
DWORD RecordedParent(const std::wstring& probe) {
    const std::wstring path = probe + L".parent";
    const DWORD start = ::GetTickCount();
    while (!FileExists(path)) {
        if (::GetTickCount() - start > kProbeTimeoutMs) return 0;
        ::Sleep(50);
    }
    const FileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    char text[32] = {};
    DWORD read = 0;
    ::ReadFile(file.Get(), text, sizeof text - 1, &read, nullptr);
    return static_cast<DWORD>(std::stoul(text));
}

DWORD ExplorerProcessId() {
    const KernelHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry))
        if (::lstrcmpiW(entry.szExeFile, L"explorer.exe") == 0) return entry.th32ProcessID;
    return 0;
}

// A program started as the child of another process (here the desktop's
// explorer.exe, which Wine runs) has that process as its parent, and so, on
// Windows, its token.
TEST(ShellLaunch, AProgramStartedAsAChildOfAProcessHasItAsParent) {
    const DWORD explorer = ExplorerProcessId();
    if (explorer == 0) GTEST_SKIP() << "no explorer.exe runs here";
    ScratchFolder scratch;
    const std::wstring probe = ParentProbe(scratch);
    ASSERT_FALSE(probe.empty());
    const KernelHandle parent(::OpenProcess(PROCESS_CREATE_PROCESS, FALSE, explorer));
    ASSERT_TRUE(parent);
    ASSERT_TRUE(StartAsChildOf(parent.Get(), probe, L"", scratch.Folder(), SW_HIDE));
    EXPECT_EQ(RecordedParent(probe), explorer);
}

// The product and the browser become children of the shell's process where
// there is one. Wine 8 registers no shell window (GetShellWindow answers
// null even under explorer /desktop), so there they are started as before,
// by the installer.
TEST(ShellLaunch, WhatTheUserOpensIsTheShellsChildWhereThereIsAShell) {
    ScratchFolder scratch;
    const std::wstring probe = ParentProbe(scratch);
    ASSERT_FALSE(probe.empty());
    const KernelHandle shell(OpenShellProcessIfElevated());
    OpenAsUser(probe, L"", SW_HIDE);
    const DWORD parent = RecordedParent(probe);
    if (shell) {
        EXPECT_EQ(parent, ::GetProcessId(shell.Get()));
    } else {
        std::cout << "no shell process (GetShellWindow " << ::GetShellWindow() << "): started by the caller\n";
        EXPECT_EQ(parent, ::GetCurrentProcessId());
    }
}

}  // namespace
