// The system's side of opening an address in the user's browser: the default
// browser's program, the running browsers as the choice of sys/BrowserChoice.h
// needs them, the installer file's age and the shell launch. None of them
// throws except where stated.
//
// Threading: any thread; the finish step calls them on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/BrowserChoice.h"

// The program of the http protocol's open command (the user's choice; the
// "htmlfile" class on Windows XP), read in the native view of a 64-bit system;
// false when none is registered.
bool GetDefaultBrowserPath(std::wstring& path);

// The running processes whose executable name is a browser's, each with its
// suspension and creation time; false when no process snapshot could be taken.
bool ListBrowserProcesses(std::vector<BrowserProcess>& processes);

// Seconds since 1970-01-01 UTC of the file's last write; 0 when the times
// cannot be read. Throws "CorvanFileOpen failed" when the file cannot be opened.
int64_t FileLastWriteSeconds(const std::wstring& path);

// Hands file (a program, or an address the shell knows how to open) to the
// shell with its parameters, in a normal window, to be opened unelevated
// where the shell allows it (sys/ShellDispatch.h); whether it started is not
// known.
void ShellOpen(const std::wstring& file, const std::wstring& parameters);
