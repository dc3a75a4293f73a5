#include "sys/PackageFolder.h"

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>

#include "sys/CorvanError.h"
#include "sys/FileUtil.h"
#include "sys/Md5.h"
#include "sys/TextOps.h"

namespace {

constexpr wchar_t kPackageFolderName[] = L"DraymontPkg";
// A standard user can create folders in the program-data folder; each one
// planted under the next name costs a try, and the run gives up after these.
constexpr int64_t kFolderNameTries = 8;
constexpr int64_t kReferenceNameTries = 8;
constexpr wchar_t kInstallerOnlyAccess[] = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
constexpr DWORD kHashReadBytes = 1 << 20;

bool IsAdministratorsOrSystem(PSID sid) {
    return sid != nullptr &&
           (::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || ::IsWellKnownSid(sid, WinLocalSystemSid));
}

bool AllowsOnlyAdministratorsAndSystem(const ACL* dacl) {
    // A null list lets everyone in.
    if (dacl == nullptr) return false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(const_cast<ACL*>(dacl), i, &ace)) return false;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if (!IsAdministratorsOrSystem(const_cast<DWORD*>(&allowed->SidStart))) return false;
    }
    return true;
}

bool CreateInstallerOnlyFolder(const std::wstring& folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kInstallerOnlyAccess, SDDL_REVISION_1, &descriptor,
                                                                nullptr)) {
        return false;
    }
    const LocalMemory owned(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    return ::CreateDirectoryW(folder.c_str(), &attributes) != FALSE;
}

// No delete sharing: nobody renames or removes the folder while it is held.
HANDLE OpenFolderItself(const std::wstring& folder) {
    return ::CreateFileW(folder.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The owner and access list as text; empty when they cannot be read.
std::wstring SecurityText(HANDLE object) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (::GetSecurityInfo(object, SE_FILE_OBJECT, parts, nullptr, nullptr, nullptr, nullptr, &descriptor) !=
        ERROR_SUCCESS) {
        return {};
    }
    const LocalMemory owned(descriptor);
    wchar_t* text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, parts, &text, nullptr))
        return {};
    const LocalMemory ownedText(text);
    return text;
}

// What this system reports for a folder it has just made with the
// installer-only protection. Windows reports that protection; a system that
// keeps no access lists (Wine maps them to Unix permissions) reports what it
// keeps instead, and only a folder that shows the same counts as made by the
// installer there. A name that is taken (a run that ended before removing
// its folder, a name whose deletion is still pending, or a folder anyone may
// make beside ours) is passed over for the next: without a reference, no
// folder would count as the installer's where the system keeps no access
// lists.
std::wstring ReferenceSecurityText(const std::wstring& base) {
    const std::wstring stem = base + L".check" + FormatInt64Wide(::GetCurrentProcessId()) + L".";
    for (int64_t i = 0; i < kReferenceNameTries; ++i) {
        const std::wstring folder = stem + FormatInt64Wide(i);
        if (!CreateInstallerOnlyFolder(folder)) {
            if (::GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return {};
        }
        std::wstring text;
        {
            const FileHandle handle(OpenFolderItself(folder));
            if (handle) text = SecurityText(handle.Get());
        }
        ::RemoveDirectoryW(folder.c_str());
        return text;
    }
    return {};
}

// A link would let the name reach another file, a second name would let
// someone else reach this one.
bool IsPlainFileWithOneName(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    return ::GetFileInformationByHandle(file, &information) &&
           (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
           information.nNumberOfLinks == 1;
}

HANDLE KeepIfPlainFileWithOneName(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    if (IsPlainFileWithOneName(file)) return file;
    ::CloseHandle(file);
    return nullptr;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), kHashReadBytes));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), piece, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                                          static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

CPackageFolder::CPackageFolder(const std::wstring& base) {
    if (base.empty()) throw CorvanError("no package folder");
    reference_ = ReferenceSecurityText(base);
    for (int64_t i = 0; i < kFolderNameTries; ++i) {
        const std::wstring folder = i == 0 ? base : base + L"." + FormatInt64Wide(i);
        if (TryFolder(folder)) return;
    }
    throw CorvanError("no package folder");
}

bool CPackageFolder::TryFolder(const std::wstring& folder) {
    if (!CreateInstallerOnlyFolder(folder) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
    FileHandle handle(OpenFolderItself(folder));
    if (!handle || !IsInstallerOnlyFolder(handle.Get(), reference_)) return false;
    folder_ = std::move(handle);
    path_ = AddBackslash(folder);
    return true;
}

bool CPackageFolder::Holds(const std::wstring& path) const {
    if (path.size() <= path_.size() || !EqualsIgnoringCase(path.substr(0, path_.size()), path_)) return false;
    const std::wstring name = path.substr(path_.size());
    return name.find_first_of(L"\\/:") == std::wstring::npos && name != L"." && name != L"..";
}

std::wstring DefaultPackageFolderBase() {
    wchar_t programData[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, programData))) return {};
    return AddBackslash(programData) + kPackageFolderName;
}

bool IsInstallerOnlyFolder(HANDLE folder, const std::wstring& reference) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(folder, &information)) return false;
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
    if (!reference.empty() && SecurityText(folder) == reference) return true;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                          nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const LocalMemory owned(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!::GetSecurityDescriptorControl(descriptor, &control, &revision)) return false;
    return (control & SE_DACL_PROTECTED) != 0 && IsAdministratorsOrSystem(owner) &&
           AllowsOnlyAdministratorsAndSystem(dacl);
}

// A link would make the name and what runs two different things.
HANDLE OpenHeldPackage(const std::wstring& path) {
    return KeepIfPlainFileWithOneName(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

FileIdentity IdentityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file, &information)) return {};
    return {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

// A time stamp set through a handle is no longer updated by the writes and
// the close of that handle; every other handle's write sets the time of its
// write, which lies after the stamp.
bool SealWrittenFile(HANDLE writer, FileSeal& seal) {
    seal.identity = IdentityOf(writer);
    if (seal.identity == FileIdentity{}) return false;
    ULARGE_INTEGER now{};
    FILETIME time{};
    ::GetSystemTimeAsFileTime(&time);
    now.LowPart = time.dwLowDateTime;
    now.HighPart = time.dwHighDateTime;
    --now.QuadPart;
    seal.lastWrite.dwLowDateTime = now.LowPart;
    seal.lastWrite.dwHighDateTime = now.HighPart;
    return ::SetFileTime(writer, nullptr, nullptr, &seal.lastWrite) != FALSE;
}

bool IsSealedAs(HANDLE held, const FileSeal& seal) {
    FILETIME lastWrite{};
    if (!(IdentityOf(held) == seal.identity) || !::GetFileTime(held, nullptr, nullptr, &lastWrite)) return false;
    return ::CompareFileTime(&lastWrite, &seal.lastWrite) == 0;
}

HANDLE CreateUnsharedPackage(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

HANDLE OpenUnsharedPackage(const std::wstring& path) {
    return KeepIfPlainFileWithOneName(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                                    nullptr, OPEN_EXISTING,
                                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Whatever stands under the new file's name goes first (deleting a link
// deletes the link, not what it names); a new file is then made where
// nothing stands, so no write follows a link or reaches a second name.
bool ReplaceFileWhole(const std::wstring& path, std::string_view bytes) {
    const std::wstring fresh = path + L".new";
    if (!::DeleteFileW(fresh.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    {
        const FileHandle file(::CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file || !WriteAll(file.Get(), bytes) || !::FlushFileBuffers(file.Get())) {
            ::DeleteFileW(fresh.c_str());
            return false;
        }
    }
    if (::MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    ::DeleteFileW(fresh.c_str());
    return false;
}

std::optional<std::string> ReadSmallFile(const std::wstring& path, size_t maxBytes) {
    const FileHandle file(
        KeepIfPlainFileWithOneName(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
        static_cast<uint64_t>(size.QuadPart) > maxBytes) {
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    for (size_t got = 0; got < bytes.size();) {
        DWORD read = 0;
        if (!::ReadFile(file.Get(), bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &read, nullptr) ||
            read == 0) {
            return std::nullopt;
        }
        got += read;
    }
    return bytes;
}

std::string Md5OfHeldFile(HANDLE file) {
    const auto buffer = std::make_unique<uint8_t[]>(kHashReadBytes);
    CMd5Context context;
    uint64_t offset = 0;
    for (;;) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!::ReadFile(file, buffer.get(), kHashReadBytes, &got, &at)) {
            if (::GetLastError() != ERROR_HANDLE_EOF) return {};
            got = 0;
        }
        if (got == 0) break;
        context.Update(buffer.get(), got);
        offset += got;
    }
    return offset == 0 ? std::string() : Md5DigestText(context.Final());
}
