/*
 * Opens a file for the signed-in user from a possibly elevated process. OpenAsUser checks for an
 * existing .exe; for one, OpenShellProcessIfElevated supplies the shell's process and
 * StartAsChildOf builds a parent-process attribute list, so CreateProcessW makes the program that
 * process's child. A file that is no program, or any failed step, falls back to OpenUnelevated.
 */
#include "sys/ShellLaunch.h"

#include <memory>

#include "sys/FileUtil.h"
#include "sys/ShellDispatch.h"
#include "sys/Win32Handle.h"

namespace {

constexpr wchar_t kExeExtension[] = L".exe";

bool IsProgram(const std::wstring& file) {
    // Array size minus its terminator, so 4. The size test keeps a bare ".exe" from counting as a
    // program, and the ordinal compare ignores case, so "SETUP.EXE" matches.
    const size_t length = sizeof kExeExtension / sizeof kExeExtension[0] - 1;
    return file.size() > length &&
           ::CompareStringOrdinal(file.c_str() + file.size() - length, static_cast<int>(length), kExeExtension,
                                  static_cast<int>(length), TRUE) == CSTR_EQUAL &&
           FileExists(file);
}

struct AttributeListDeleter {
    void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const noexcept { ::DeleteProcThreadAttributeList(list); }
};

}  // namespace

bool StartAsChildOf(HANDLE parent, const std::wstring& program, const std::wstring& parameters,
                    const std::wstring& currentFolder, int showCommand) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    auto memory = std::make_unique<char[]>(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory.get());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return false;
    // Declared after memory so it is destroyed first: the list is deleted before its storage is
    // freed.
    const std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, AttributeListDeleter> initialised(list);
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PARENT_PROCESS, &parent, sizeof parent, nullptr,
                                     nullptr)) {
        return false;
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = static_cast<WORD>(showCommand);
    startup.lpAttributeList = list;
    // The quoted path becomes the first argument, so a path with spaces stays whole.
    // CreateProcessW may write into the buffer, hence the mutable data().
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!parameters.empty()) commandLine += L" " + parameters;
    PROCESS_INFORMATION info{};
    const wchar_t* folder = currentFolder.empty() ? nullptr : currentFolder.c_str();
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, EXTENDED_STARTUPINFO_PRESENT,
                          nullptr, folder, &startup.StartupInfo, &info)) {
        return false;
    }
    // Only the new process's handles are closed here; the child keeps running.
    const KernelHandle process(info.hProcess);
    const KernelHandle thread(info.hThread);
    return true;
}

HANDLE OpenShellProcessIfElevated() {
    if (!IsProcessElevated()) return nullptr;
    const HWND shell = ::GetShellWindow();
    DWORD processId = 0;
    if (shell == nullptr || ::GetWindowThreadProcessId(shell, &processId) == 0 || processId == 0) return nullptr;
    return ::OpenProcess(PROCESS_CREATE_PROCESS, FALSE, processId);
}

void OpenAsUser(const std::wstring& file, const std::wstring& parameters, int showCommand) {
    if (!IsProgram(file)) {
        OpenUnelevated(file, parameters, L"", showCommand);
        return;
    }
    const std::wstring folder = GetDirectoryPart(file);
    const KernelHandle shell(OpenShellProcessIfElevated());
    if (shell && StartAsChildOf(shell.Get(), file, parameters, folder, showCommand)) return;
    OpenUnelevated(file, parameters, folder, showCommand);
}
