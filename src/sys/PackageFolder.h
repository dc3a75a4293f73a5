// The folder the elevated installer downloads the product installer into and
// starts it from, and the handle that keeps a verified package as it was.
//
// Only administrators and SYSTEM may change anything in the folder: it has a
// protected access list of its own and an administrator or SYSTEM as owner.
// Every run checks an existing folder through a handle it keeps open, so the
// folder cannot be renamed or replaced while the run uses it; a folder that
// fails the check (a reparse point, another owner, another access list) is
// left alone and the next name is tried. A file's path is only trusted when
// it names a file directly inside the folder.
// On Windows the held folder handle also keeps the folder from being renamed.
//
// Threading: built and used on one thread; Path and Holds may be called from
// any thread once it is built.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "sys/Win32Handle.h"

class CPackageFolder {
public:
    // The first of base, base.1, base.2, ... that exists and passes the check
    // or can be created; throws "no package folder" when none can.
    explicit CPackageFolder(const std::wstring& base);
    CPackageFolder(const CPackageFolder&) = delete;
    CPackageFolder& operator=(const CPackageFolder&) = delete;

    // With its trailing backslash.
    const std::wstring& Path() const { return path_; }
    // path names a file directly inside the folder (no further folder, no
    // "..", no stream), compared without regard to case.
    bool Holds(const std::wstring& path) const;

private:
    bool TryFolder(const std::wstring& folder);

    std::wstring reference_;
    std::wstring path_;
    FileHandle folder_;
};

// The folder's default base: the machine's program-data folder followed by
// "DraymontPkg"; empty when that folder is unknown.
std::wstring DefaultPackageFolderBase();

// The folder handle shows a folder that only administrators and SYSTEM may
// change: a directory that is no reparse point, owned by either, with a
// protected access list that allows nothing to anyone else; or, where the
// system keeps no such lists, with exactly the owner and list that reference
// (the text the system gave a folder the installer made) names.
bool IsInstallerOnlyFolder(HANDLE folder, const std::wstring& reference);

// Opens a package file for reading while denying everyone writing, deleting
// and renaming it; null when the file is missing or someone holds it open for
// writing.
HANDLE OpenHeldPackage(const std::wstring& path);

// Which file a handle reaches, as its volume and file index say; all zero
// when unknown.
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};
FileIdentity IdentityOf(HANDLE file);

// A written file as its writer leaves it. A writer must be closed before a
// handle that denies writing can be opened; the seal shows whether anyone
// else wrote to the file, or put another in its place, in between.
struct FileSeal {
    FileIdentity identity;
    FILETIME lastWrite{};
};

// Stamps the file's last-write time through the writer, after its last
// write: a time just before now, which a later write never leaves. False
// when the file cannot be stamped or identified.
bool SealWrittenFile(HANDLE writer, FileSeal& seal);
// held reaches the sealed file and nobody has written to it since.
bool IsSealedAs(HANDLE held, const FileSeal& seal);

// Creates (or empties) a package file for reading and writing while others may
// only read it; null on failure.
HANDLE CreateUnsharedPackage(const std::wstring& path);

// Opens an existing package to go on writing it where an earlier run
// stopped: others may only read it. Null when the file is missing, is a link
// or has a second name, or someone else writes to it.
HANDLE OpenUnsharedPackage(const std::wstring& path);

// Puts bytes in place of the file at path so that a crash at any moment
// leaves either the old file or the new one, each whole: the bytes go to a
// file of their own beside it, reach the disk, and that file then takes the
// name. Neither name is ever written through a link or a second name.
bool ReplaceFileWhole(const std::wstring& path, std::string_view bytes);

// The bytes of a plain file of at most maxBytes; nothing for a missing,
// larger or linked file or a folder.
std::optional<std::string> ReadSmallFile(const std::wstring& path, size_t maxBytes);

// The MD5 of the whole file read through the handle from its first byte,
// whatever the handle's position; empty when it is empty or cannot be read.
std::string Md5OfHeldFile(HANDLE file);
