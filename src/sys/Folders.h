// The installer's own folders and the user's disks.
//
// The data root folder persists between runs; the temporary cache folder lives
// exactly as long as the process: TempCacheFolderLifetime creates it during
// static initialisation and deletes it, with everything in it, at process exit.
// Only administrators and SYSTEM may change anything in it (the elevated
// installer loads a DLL from it), and its deletion removes links found in it
// without entering them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sys/VolumeChoice.h"

// winbase.h still carries a 16-bit-era macro of this name that would silently
// turn every call into a constant.
#undef GetFreeSpace

inline constexpr wchar_t kDataRootName[] = L"DraymontPkg\\";
inline constexpr wchar_t kTempCachePrefix[] = L"DraymontPkg_";
inline constexpr wchar_t kProductDataName[] = L"TARVELAPP\\";

// The user's roaming application-data folder, without a trailing backslash;
// empty when unknown.
std::wstring GetUserRoamingFolder();
// The user's application-data folder + "DraymontPkg\", created when missing;
// empty when the application-data folder is unknown.
std::wstring GetDataRootFolder();
// The data root folder + "TARVELAPP\" (not created here). Empty, as if there
// were none, while the roaming folder or anything below it on the way is a
// reparse point: the folders are the user's own, and the elevated installer
// must not write where a link of theirs points. Asked anew on every call.
std::wstring GetProductDataFolder();
// The temporary cache folder with a trailing backslash; empty when it could
// not be created or outside the process lifetime.
std::wstring GetTempCacheFolder();
// The temporary cache folder when it lies on a volume that keeps access lists,
// so that its protected list holds; otherwise empty, and the reporting DLLs,
// which are loaded from here only, stay unloaded.
std::wstring GetProtectedCacheFolder();
// The root of the writable volume with the most free space, with fallbacks
// (the data root folder, the system drive). The temporary cache folder prefers
// the best volume that keeps access lists and falls back the same way.
std::wstring GetBestVolume();
// Bytes available to the caller on the (local) volume of path, or 0.
uint64_t GetFreeSpace(const std::wstring& path);

class TempCacheFolderLifetime {
public:
    // On one of the machine's volumes.
    TempCacheFolderLifetime();
    // On one of these, as if they were the machine's.
    explicit TempCacheFolderLifetime(const std::vector<VolumeSpace>& volumes);
    ~TempCacheFolderLifetime();
    TempCacheFolderLifetime(const TempCacheFolderLifetime&) = delete;
    TempCacheFolderLifetime& operator=(const TempCacheFolderLifetime&) = delete;
};
