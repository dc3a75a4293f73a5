// Starting what the user opens (the browser with an address, the installed
// product) as the signed-in user rather than as the elevated installer: the
// program becomes a child of the shell's process and so gets the shell's
// token, as Windows installers do.
//
// Where there is no shell window (Wine 8 registers none: GetShellWindow
// answers null there), the shell's process cannot be opened or the file is no
// program but an address, the shell's own process opens it
// (sys/ShellDispatch.h); where the installer is not elevated, or the shell
// cannot be reached at all, the installer's ShellExecute does, as before.
//
// Threading: any thread.
#pragma once

#include <windows.h>

#include <string>

// Starts program with parameters (appended after its quoted path) as a child
// of parent, a process handle open for PROCESS_CREATE_PROCESS, with the
// current folder and show command given; false when it did not start.
bool StartAsChildOf(HANDLE parent, const std::wstring& program, const std::wstring& parameters,
                    const std::wstring& currentFolder, int showCommand);

// The shell's process, opened for starting children; null when there is no
// shell window or the caller is not elevated.
HANDLE OpenShellProcessIfElevated();

// Opens file (a program, or an address the shell knows how to open) with its
// parameters, a program as the shell's child where there is one and in its
// own folder.
void OpenAsUser(const std::wstring& file, const std::wstring& parameters, int showCommand);
