/*
 * Answers questions about the system and other processes through functions resolved at run time; a
 * call falls back or fails when its function is missing. Process data comes two ways.
 * VisitProcessSnapshot walks a Toolhelp snapshot for parent ids and names. cProcInfo fills a
 * growing LocalAlloc buffer from NtQuerySystemInformation, which FindProcessRecord walks by
 * NextEntryOffset so that a process's first thread can be read. The generation code and the
 * resolved functions are kept in statics on first use.
 */
#include "sys/SystemInfo.h"

#include <tlhelp32.h>
#include <winternl.h>

#include <cstddef>

#include "sys/FileStream.h"
#include "sys/FileUtil.h"
#include "sys/SystemLibrary.h"
#include "sys/Win32Handle.h"

namespace {

constexpr DWORD kProcessQueryAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;
constexpr DWORD kImagePathChars = 260;
constexpr DWORD kModulePathChars = 1024;
constexpr ULONG kSnapshotSlack = 4000;
// The process list can grow between two queries; a system that keeps
// answering "too small" must not keep the caller forever.
constexpr int kSnapshotTries = 16;
constexpr ULONG kSystemProcessInformation = 5;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr ULONG kThreadStateWaiting = 5;
constexpr ULONG kWaitReasonSuspended = 5;

// The 64-bit layout that the process information class documents.
static_assert(sizeof(SYSTEM_PROCESS_INFORMATION) == 0x100);
// Thread records sit right after their process record, so IsProcessSuspended reads the first one
// at record + 1 and relies on these sizes.
static_assert(sizeof(SYSTEM_THREAD_INFORMATION) == 0x50);

template <typename Function>
Function Resolve(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

int32_t GenerationFromVersion(const OSVERSIONINFOEXW& version) {
    const DWORD major = version.dwMajorVersion, minor = version.dwMinorVersion;
    // For example 5.1 gives 0, and 6.1 with a service pack gives 3.
    if (major == 5 && minor == 1) return 0;
    if (major == 6 && minor == 0) return 1;
    if (major == 6 && minor == 1) return version.wServicePackMajor != 0 ? 3 : 2;
    // A program that declares Windows 10 support is told 10.0 directly.
    if (major == 10) return 5;
    // Any other major, or 5 with another minor such as 5.2, gives 6.
    if (major != 6) return 6;
    // From here major is 6 with minor 2 or above. GetVersionExW reports 6.2 to a program that
    // declares no later support, so the kernel's numbers decide: 10 gives 5, and anything else
    // gives 4, including an absent query that leaves 0.
    DWORD kernelMajor = 0, kernelMinor = 0, kernelBuild = 0;
    GetKernelVersion(kernelMajor, kernelMinor, kernelBuild);
    return kernelMajor == 10 ? 5 : 4;
}

// Walks the whole snapshot; the visitor answers true to stop.
bool VisitProcessSnapshot(const std::function<bool(const PROCESSENTRY32W&)>& visit) {
    KernelHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry)) {
        if (visit(entry)) break;
    }
    return true;
}

// The record of processId in a snapshot, or null; every offset is checked
// against the buffer before it is followed.
const SYSTEM_PROCESS_INFORMATION* FindProcessRecord(const cProcInfo& info, DWORD processId) {
    const BYTE* const base = info.Buffer();
    const size_t size = info.Size();
    size_t offset = 0;
    // A record is read only when it fits whole in the buffer; a zero NextEntryOffset marks the
    // last record.
    while (offset + sizeof(SYSTEM_PROCESS_INFORMATION) <= size) {
        const auto* record = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(base + offset);
        if (reinterpret_cast<ULONG_PTR>(record->UniqueProcessId) == processId) return record;
        if (record->NextEntryOffset == 0) return nullptr;
        offset += record->NextEntryOffset;
    }
    return nullptr;
}

}  // namespace

cProcInfo::~cProcInfo() {
    if (buffer_) ::LocalFree(buffer_);
}

bool cProcInfo::Allocate(ULONG size) {
    if (buffer_) ::LocalFree(buffer_);
    // size_ follows the request even when allocation fails, so the next Take retries at that size.
    size_ = size;
    buffer_ = static_cast<BYTE*>(::LocalAlloc(LMEM_FIXED, size));
    return buffer_ != nullptr;
}

bool cProcInfo::Take() {
    // Each Take starts afresh at the last size asked for, 1000 bytes the first time, freeing the
    // previous snapshot.
    if (query_ == nullptr || !Allocate(size_)) return false;
    for (int attempt = 0; attempt < kSnapshotTries; ++attempt) {
        ULONG needed = 0;
        const LONG status = query_(kSystemProcessInformation, buffer_, size_, &needed);
        if (status >= 0) return true;
        // Only a length mismatch is retried, at the size the query needed plus 4000 bytes for
        // processes that start meanwhile. Any other failure, or 16 mismatches, ends with false.
        if (status != kStatusInfoLengthMismatch || !Allocate(needed + kSnapshotSlack)) return false;
    }
    return false;
}

int32_t GetWindowsGeneration() {
    static int32_t cached = -1;
    if (cached != -1) return cached;
    // Set before the query, so a failing GetVersionExW leaves 6 cached and later calls do not
    // retry.
    cached = 6;
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version))) return cached;
    cached = GenerationFromVersion(version);
    return cached;
}

void GetKernelVersion(DWORD& major, DWORD& minor, DWORD& build) {
    using VersionNumbers = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
    static const VersionNumbers query =
        Resolve<VersionNumbers>(::GetModuleHandleW(L"ntdll.dll"), "RtlGetNtVersionNumbers");
    if (query) query(&major, &minor, &build);
}

bool Is64BitSystem() {
    HMODULE kernel32 = ::GetModuleHandleW(L"kernel32");
    using NativeInfo = void(WINAPI*)(SYSTEM_INFO*);
    // GetNativeSystemInfo reports the machine's architecture even to a 32-bit process. Without it,
    // a process running under WOW64 shows a 64-bit system, and with neither the answer is false.
    if (const auto native = Resolve<NativeInfo>(kernel32, "GetNativeSystemInfo")) {
        SYSTEM_INFO info{};
        native(&info);
        return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
               info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
    }
    using Wow64 = BOOL(WINAPI*)(HANDLE, PBOOL);
    if (const auto isWow64 = Resolve<Wow64>(kernel32, "IsWow64Process")) {
        BOOL wow64 = FALSE;
        return isWow64(::GetCurrentProcess(), &wow64) && wow64;
    }
    return false;
}

std::wstring OwnExecutablePath() {
    wchar_t path[kModulePathChars] = {};
    // Passing one less than the buffer leaves its last character zero; length excludes the
    // terminator.
    const DWORD length = ::GetModuleFileNameW(nullptr, path, kModulePathChars - 1);
    const std::wstring modulePath(path, length);
    if (IsFullPath(modulePath)) return modulePath;
    // Wine names a program that no drive letter covers without drive or
    // leading backslashes ("unix\tmp\x\Setup.exe"), which opens nowhere; the
    // process's image name is the same file as "\\?\unix\tmp\x\Setup.exe".
    std::wstring imagePath;
    if (GetProcessImagePath(::GetCurrentProcessId(), imagePath) && IsFullPath(imagePath)) return imagePath;
    return modulePath;
}

std::wstring OwnExecutableFileName() {
    const std::wstring path = OwnExecutablePath();
    // rfind answers npos when there is no backslash, and npos + 1 is 0, so the whole path is
    // returned; an empty path gives an empty name.
    return path.substr(path.rfind(L'\\') + 1);
}

bool GetParentProcessId(DWORD processId, DWORD& parentId) {
    bool found = false;
    VisitProcessSnapshot([&](const PROCESSENTRY32W& entry) {
        // Answering true stops the walk at the first matching entry.
        if (entry.th32ProcessID != processId) return false;
        parentId = entry.th32ParentProcessID;
        found = true;
        return true;
    });
    return found;
}

bool GetProcessImagePath(DWORD processId, std::wstring& path) {
    KernelHandle process(::OpenProcess(kProcessQueryAccess, FALSE, processId));
    if (!process) return false;
    HMODULE kernel32 = ::GetModuleHandleW(L"kernel32");
    using QueryFullName = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
    using ModuleFileNameEx = DWORD(WINAPI*)(HANDLE, HMODULE, LPWSTR, DWORD);
    const auto queryFullName = Resolve<QueryFullName>(kernel32, "QueryFullProcessImageNameW");
    // When kernel32 lacks GetModuleFileNameExW, it is taken from psapi.dll loaded from the system
    // folder; psapi keeps that library loaded until this function returns.
    auto moduleFileNameEx = Resolve<ModuleFileNameEx>(kernel32, "GetModuleFileNameExW");
    ModuleHandle psapi;
    if (moduleFileNameEx == nullptr) {
        psapi.Reset(LoadSystemLibrary(L"psapi.dll"));
        moduleFileNameEx = Resolve<ModuleFileNameEx>(psapi.Get(), "GetModuleFileNameExW");
    }

    wchar_t buffer[kImagePathChars] = {};
    bool succeeded = true;
    // QueryFullProcessImageNameW is preferred. When neither function exists, succeeded stays true
    // and path comes back empty.
    if (queryFullName) {
        DWORD size = kImagePathChars;
        succeeded = queryFullName(process.Get(), 0, buffer, &size) != FALSE;
    } else if (moduleFileNameEx) {
        succeeded = moduleFileNameEx(process.Get(), nullptr, buffer, kImagePathChars) != 0;
    }
    if (!succeeded) return false;
    // Forces a terminator in case a truncated result filled the buffer.
    buffer[kImagePathChars - 1] = L'\0';
    path = buffer;
    return true;
}

bool ListProcesses(const std::function<bool(const std::wstring&)>& predicate, std::vector<ProcessEntry>& entries) {
    return VisitProcessSnapshot([&](const PROCESSENTRY32W& entry) {
        if (predicate(entry.szExeFile)) entries.push_back({entry.szExeFile, entry.th32ProcessID});
        // Always false, so every entry is offered to the predicate.
        return false;
    });
}

bool GetProcessStartTime(DWORD processId, int64_t& seconds) {
    KernelHandle process(::OpenProcess(kProcessQueryAccess, FALSE, processId));
    if (!process) return false;
    FILETIME creation{}, exit{}, kernel{}, user{};
    if (!::GetProcessTimes(process.Get(), &creation, &exit, &kernel, &user)) return false;
    seconds = FileTimeToUnixSeconds(creation);
    return true;
}

bool IsProcessSuspended(DWORD processId, bool& suspended) {
    // Resolved once; a null query makes Take fail, so this call then answers false.
    static const auto query =
        Resolve<cProcInfo::QueryFunction>(::GetModuleHandleW(L"NtDll.dll"), "NtQuerySystemInformation");
    cProcInfo info(query);
    return IsProcessSuspended(info, processId, suspended);
}

bool IsProcessSuspended(cProcInfo& info, DWORD processId, bool& suspended) {
    if (!info.Take()) return false;
    const SYSTEM_PROCESS_INFORMATION* record = FindProcessRecord(info, processId);
    if (record == nullptr) return false;
    // From here the answer is true. A process with no thread records, or whose first thread record
    // would run past the buffer, counts as not suspended.
    suspended = false;
    const size_t recordOffset = reinterpret_cast<const BYTE*>(record) - info.Buffer();
    if (record->NumberOfThreads == 0 ||
        recordOffset + sizeof(SYSTEM_PROCESS_INFORMATION) + sizeof(SYSTEM_THREAD_INFORMATION) > info.Size()) {
        return true;
    }
    const auto* firstThread = reinterpret_cast<const SYSTEM_THREAD_INFORMATION*>(record + 1);
    // Suspended means the first thread waits and its wait reason is a suspension; other threads
    // are not looked at.
    suspended = firstThread->ThreadState == kThreadStateWaiting && firstThread->WaitReason == kWaitReasonSuspended;
    return true;
}
