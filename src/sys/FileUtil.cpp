/*
 * Path and folder helpers over Win32 file calls: existence tests, creating and deleting folder
 * trees, size and path-part queries, path validation, and a folder listing that skips the dot
 * entries. DeleteTree walks a CDirectoryListing, recursing into real folders while removing folder
 * links only as links; HasReparsePointBelow refuses any path under a root that passes through a
 * link. Most helpers accept either separator.
 */
#include "sys/FileUtil.h"

#include <vector>

#include "sys/TextOps.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

bool IsDotEntry(const wchar_t* name) {
    // Only "." and ".." themselves; a name such as ".config" is kept.
    return (name[0] == L'.' && name[1] == L'\0') || (name[0] == L'.' && name[1] == L'.' && name[2] == L'\0');
}

// A junction, a symbolic link or a mount point to a folder. Deleting one
// removes the link, never what it points to: whoever planted it must not get
// the elevated installer to empty a folder of their choice.
bool IsFolderLink(DWORD attributes) {
    const DWORD link = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    // Both bits must be set: a file that is a reparse point, or a plain folder, is no folder link.
    return (attributes & link) == link;
}

// "C:\a\" names the folder a, but a root keeps its separator: "C:" alone
// would be the current folder of drive C.
std::wstring WithoutTrailingSeparators(const std::wstring& path) {
    size_t end = path.size();
    // Stops at length 1 and at a separator that follows a colon: "C:\a\\" becomes "C:\a", while
    // "C:\" and "\" stay as they are.
    while (end > 1 && IsSeparator(path[end - 1]) && path[end - 2] != L':')
        --end;
    return path.substr(0, end);
}

bool QueryAttributes(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != FALSE;
}

// The object itself, never where it points: the attributes query reports a
// link's own attributes (a handle opened on a link would be asked too, but
// Wine answers it without the reparse bit). A missing one is no link; one that
// cannot be asked counts as one.
bool IsReparsePoint(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A case-insensitive ordinal prefix test whose match must end at a separator: root "C:\app" covers
// "C:\app" and "C:\app\x" but not "C:\apple", and a root ending in a separator, such as "C:\",
// covers anything that starts with it.
bool IsBelow(const std::wstring& root, const std::wstring& path) {
    if (path.size() < root.size() || ::CompareStringOrdinal(path.c_str(), static_cast<int>(root.size()), root.c_str(),
                                                            static_cast<int>(root.size()), TRUE) != CSTR_EQUAL) {
        return false;
    }
    return path.size() == root.size() || IsSeparator(path[root.size()]) || IsSeparator(root.back());
}

}  // namespace

bool FileExists(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // False for folders and for any path whose attributes cannot be read.
    return QueryAttributes(path, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::wstring& path) {
    std::wstring probe = path;
    if (probe.empty() || !IsSeparator(probe.back())) probe += L'/';
    // The probe adds "/." to the path, so "C:\a" is tested as "C:\a/.".
    probe += L'.';
    FileHandle opened(::CreateFileW(probe.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened) {
        const DWORD error = ::GetLastError();
        // Only a missing path or a bad name ends the test here; other open failures, such as
        // access denied, still go on to the attribute query.
        if (error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) return false;
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return QueryAttributes(probe, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDirectoryPath(const std::wstring& path) {
    const std::vector<std::wstring> parts = SplitAny(path, L"\\/");
    std::wstring prefix;
    for (size_t i = 0; i < parts.size(); ++i) {
        prefix += parts[i];
        prefix += L'/';
        // The first part is taken as the drive and never created.
        if (i == 0) continue;  // the drive
        if (::CreateDirectoryW(prefix.c_str(), nullptr)) continue;
        const DWORD error = ::GetLastError();
        // Other failures, such as a folder that already exists, move on to the next part; the
        // answer comes from DirectoryExists, not from these calls.
        if (error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) break;
    }
    return DirectoryExists(path);
}

bool RemoveFile(const std::wstring& path) { return ::DeleteFileW(path.c_str()) != FALSE; }

bool DeleteTree(const std::wstring& path) {
    if (path.empty()) return false;
    // The link test runs on the path without trailing separators, so "C:\x\" is tested as "C:\x".
    const std::wstring target = WithoutTrailingSeparators(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && IsFolderLink(attributes))
        return ::RemoveDirectoryW(target.c_str()) != FALSE;
    std::unique_ptr<CDirectoryListing> listing = CDirectoryListing::Open(path, L"*");
    if (!listing) {
        // No listing means the folder holds only dot entries or cannot be listed: a folder is then
        // removed, a file deleted, and for a file or a missing path the answer is true.
        if (DirectoryExists(path)) return ::RemoveDirectoryW(path.c_str()) != FALSE;
        if (FileExists(path)) RemoveFile(path);
        return true;
    }
    do {
        // Links inside are removed as links and never entered; a failure on a single entry
        // surfaces only as the final RemoveDirectoryW failing.
        if (IsFolderLink(listing->Attributes())) {
            ::RemoveDirectoryW(listing->FullPath().c_str());
        } else if (listing->IsDirectory()) {
            DeleteTree(listing->FullPath());
        } else {
            RemoveFile(listing->FullPath());
        }
    } while (listing->Next());
    listing.reset();  // the search handle would keep the folder busy
    return ::RemoveDirectoryW(path.c_str()) != FALSE;
}

uint64_t QueryFileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // An unreadable path reports size 0, the same as an empty file.
    if (!QueryAttributes(path, data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// True, meaning the path is refused, when the root is empty, the path is not under it, a part is
// "." or "..", or the root or any step down to the path is a reparse point; root "C:\app" and path
// "C:\app\d\f.txt" check "C:\app", "C:\app\d" and "C:\app\d\f.txt".
bool HasReparsePointBelow(const std::wstring& root, const std::wstring& path) {
    const std::wstring base = WithoutTrailingSeparators(root);
    if (base.empty() || !IsBelow(base, path)) return true;
    if (IsReparsePoint(base)) return true;
    std::wstring current = base;
    for (const std::wstring& part : SplitAny(std::wstring_view(path).substr(base.size()), L"\\/")) {
        if (part == L"." || part == L"..") return true;
        // A separator is added only when current lacks one, so a root such as "C:\" does not
        // become "C:\\".
        if (!IsSeparator(current.back())) current += L'\\';
        current += part;
        if (IsReparsePoint(current)) return true;
    }
    return false;
}

std::wstring AddBackslash(const std::wstring& path) {
    if (path.empty() || IsSeparator(path.back())) return path;
    return path + L'\\';
}

std::wstring GetDirectoryPart(const std::wstring& path) {
    wchar_t full[MAX_PATH * 4] = {};
    // Resolved against the current folder; a failure or a result that does not fit gives empty
    // text.
    const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
    if (length == 0 || length >= std::size(full)) return {};
    const std::wstring text(full, length);
    const size_t last = text.find_last_of(L"\\/");
    // The trailing separator is kept: "C:\a\b.txt" gives "C:\a\".
    return last == std::wstring::npos ? std::wstring() : text.substr(0, last + 1);
}

std::wstring GetFileNamePart(const std::wstring& path) {
    wchar_t full[MAX_PATH * 4] = {};
    wchar_t* filePart = nullptr;
    const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(std::size(full)), full, &filePart);
    // filePart is null when the full path ends in a separator, which gives empty text.
    if (length == 0 || length >= std::size(full) || filePart == nullptr) return {};
    return filePart;
}

std::wstring GetExtension(const std::wstring& path) {
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) return {};
    const size_t separator = path.find_last_of(L"\\/");
    // A dot before the last separator belongs to a folder name, so "C:\v1.2\file" has no
    // extension; otherwise the dot is kept, and "a.txt" gives ".txt".
    if (separator != std::wstring::npos && separator > dot) return {};
    return path.substr(dot);
}

// Only drive-letter paths split on backslashes pass: "C:\Program Files\App" passes, and "C:/App"
// fails because its first part "C:/App" is longer than two characters.
bool IsValidFolderPath(const std::wstring& path) {
    if (path.find(L"\\\\") != std::wstring::npos) return false;
    const std::vector<std::wstring> parts = SplitAny(path, L"\\");
    if (parts.empty()) return false;
    const std::wstring& drive = parts[0];
    const wchar_t letter = drive.empty() ? L'\0' : drive[0];
    const bool isLetter = (letter >= L'a' && letter <= L'z') || (letter >= L'A' && letter <= L'Z');
    if (drive.size() != 2 || drive.find(L':') == std::wstring::npos || !isLetter) return false;
    for (size_t i = 1; i < parts.size(); ++i) {
        // A later part holding a forward slash, colon, wildcard, quote, angle bracket or bar fails
        // the path.
        if (parts[i].find_first_of(L"/:*?\"<>|") != std::wstring::npos) return false;
    }
    return true;
}

bool IsFullPath(const std::wstring& path) {
    if (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2])) return IsAsciiLetter(path[0]);
    // Otherwise a UNC form counts, two separators and then a name such as "\\server\share";
    // "C:file" and "\\\x" do not.
    return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
}

bool IsLocalDrivePath(const std::wstring& path) {
    if (path.size() < 3 || !IsAsciiLetter(path[0]) || path[1] != L':' || !IsSeparator(path[2])) return false;
    const wchar_t root[] = {path[0], L':', L'\\', L'\0'};
    // Only local media types pass; network, unknown and missing drives fail.
    switch (::GetDriveTypeW(root)) {
        case DRIVE_FIXED:
        case DRIVE_REMOVABLE:
        case DRIVE_CDROM:
        case DRIVE_RAMDISK:
            return true;
        default:
            return false;
    }
}

// Null when nothing matches or only "." and ".." do; otherwise the listing already stands on its
// first real entry.
std::unique_ptr<CDirectoryListing> CDirectoryListing::Open(const std::wstring& folder, const std::wstring& pattern) {
    // The folder is stored with a trailing backslash, ready for names to be appended to it.
    const std::wstring base = AddBackslash(folder);
    WIN32_FIND_DATAW first{};
    HANDLE find = ::FindFirstFileW((base + pattern).c_str(), &first);
    if (find == INVALID_HANDLE_VALUE) return nullptr;
    std::unique_ptr<CDirectoryListing> listing(new CDirectoryListing(base, find, first));
    if (!listing->SkipDots()) return nullptr;
    return listing;
}

CDirectoryListing::CDirectoryListing(std::wstring folder, HANDLE find, const WIN32_FIND_DATAW& first)
    : folder_(std::move(folder)), find_(find), data_(first) {}

bool CDirectoryListing::Next() {
    // False once the search has no further entry, including when only dot entries remain.
    if (!::FindNextFileW(find_.Get(), &data_)) return false;
    return SkipDots();
}

bool CDirectoryListing::SkipDots() {
    while (IsDotEntry(data_.cFileName)) {
        if (!::FindNextFileW(find_.Get(), &data_)) return false;
    }
    return true;
}
