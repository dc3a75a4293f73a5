/*
 * Starts a hidden child process from a whole command line at most once and keeps its process and
 * thread handles. Unless waiting is switched off, the destructor blocks until the child exits,
 * however long that takes.
 */
#include "sys/CorvanBasedProcess.h"

#include <utility>

CCorvanBasedProcess::CCorvanBasedProcess(std::wstring commandLine, std::wstring currentFolder)
    : commandLine_(std::move(commandLine)), currentFolder_(std::move(currentFolder)) {}

CCorvanBasedProcess::~CCorvanBasedProcess() {
    if (process_ && waitOnDestroy_) ::WaitForSingleObject(process_.Get(), INFINITE);
}

bool CCorvanBasedProcess::Start() {
    // A second Start returns true without starting another child.
    if (process_) return true;
    STARTUPINFOW startup{};
    ::GetStartupInfoW(&startup);
    // Replaces the inherited flags, so of the parent's startup settings only the hidden window is
    // applied.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets a private copy.
    std::wstring commandLine = commandLine_;
    const wchar_t* folder = currentFolder_.empty() ? nullptr : currentFolder_.c_str();
    // With no application name, the program is the command line's first token; the child inherits
    // no handles.
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &info)) {
        return false;
    }
    process_.Reset(info.hProcess);
    thread_.Reset(info.hThread);
    return true;
}
