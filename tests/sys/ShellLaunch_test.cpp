#include "sys/ShellLaunch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "sys/FileUtil.h"
#include "sys/Win32Handle.h"
#include "tests/support/ParentRecord.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::wstring ParentProbe(const ScratchFolder& scratch) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return PlaceParentProbe(scratch, GetDirectoryPart(self) + L"parent_probe.exe");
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
// there is a shell window. Wine 8 registers none (GetShellWindow answers null
// even under explorer /desktop), and there the shell's own ShellExecute
// starts them, from the same explorer.exe.
TEST(ShellLaunch, WhatTheUserOpensIsStartedByTheShell) {
    const DWORD explorer = ExplorerProcessId();
    if (explorer == 0) GTEST_SKIP() << "no explorer.exe runs here";
    ScratchFolder scratch;
    const std::wstring probe = ParentProbe(scratch);
    ASSERT_FALSE(probe.empty());
    const KernelHandle shell(OpenShellProcessIfElevated());
    OpenAsUser(probe, L"", SW_HIDE);
    EXPECT_EQ(RecordedParent(probe), shell ? ::GetProcessId(shell.Get()) : explorer)
        << "shell window " << ::GetShellWindow();
}

}  // namespace
