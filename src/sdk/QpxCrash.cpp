/*
 * Writes a minidump and tells the installer when an unhandled exception reaches the SDK's filter.
 * The dump goes to the folder two levels above the SDK's own DLL and is named by process id; the
 * report then goes through CQpxSdk::ReportCrash.
 */
#include <windows.h>

#include <dbghelp.h>

#include <string>

#include "sdk/QpxSdk.h"
#include "sys/SystemLibrary.h"
#include "sys/Win32Handle.h"

namespace {

constexpr DWORD kModulePathChars = 1024;

std::wstring OwnModulePath() {
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&OwnModulePath), &self);
    wchar_t path[kModulePathChars] = {};
    // A failed call returns 0, which gives an empty path and, through ParentFolder, an empty dump
    // folder.
    const DWORD length = ::GetModuleFileNameW(self, path, kModulePathChars - 1);
    return std::wstring(path, length);
}

std::wstring ParentFolder(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    // Keeps the trailing separator: "A\Qpx\Qpx.dll" gives "A\Qpx\"; a path without any separator
    // gives an empty string.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

// dbghelp.dll is no KnownDLL: taken from the system folder, never from the
// installer's (download) folder, and never unloaded, since the filter may run
// while the process is being torn down.
MiniDumpWriteDumpFn DumpWriter() {
    // Both statics are set on the first call only; later calls, the filter's included, just read
    // them. Resolve may give null, which WriteMiniDump treats as no dump.
    static const CSystemLibrary* const dbghelp = new CSystemLibrary(L"dbghelp.dll");
    static const MiniDumpWriteDumpFn writeDump = dbghelp->Resolve<MiniDumpWriteDumpFn>("MiniDumpWriteDump");
    return writeDump;
}

bool WriteMiniDump(const std::wstring& path, EXCEPTION_POINTERS* exception) {
    const MiniDumpWriteDumpFn writeDump = DumpWriter();
    if (writeDump == nullptr) return false;
    FileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    MINIDUMP_EXCEPTION_INFORMATION info{::GetCurrentThreadId(), exception, FALSE};
    return writeDump(::GetCurrentProcess(), ::GetCurrentProcessId(), file.Get(), MiniDumpNormal,
                     exception != nullptr ? &info : nullptr, nullptr, nullptr) != FALSE;
}

}  // namespace

bool PrepareCrashDumps() { return DumpWriter() != nullptr; }

std::wstring CrashDumpFolder() {
    const std::wstring sdkFolder = ParentFolder(OwnModulePath());
    if (sdkFolder.empty()) return {};
    // Drops the trailing separator so ParentFolder climbs one more level: "A\Qpx\" becomes
    // "A\Qpx", then "A\".
    return ParentFolder(sdkFolder.substr(0, sdkFolder.size() - 1));
}

LONG WINAPI QpxCrashFilter(EXCEPTION_POINTERS* exception) {
    const std::wstring path = CrashDumpFolder() + L"QpxCrash_" + std::to_wstring(::GetCurrentProcessId()) + L".dmp";
    // The installer hears of the crash even when no dump could be written.
    const bool written = WriteMiniDump(path, exception);
    CQpxSdk::Instance().ReportCrash(written ? path : std::wstring());
    // From an unhandled-exception filter this value ends the process without the system's error
    // dialog.
    return EXCEPTION_EXECUTE_HANDLER;
}
