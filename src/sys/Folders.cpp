#include "sys/Folders.h"

#include <sddl.h>
#include <shlobj.h>

#include <ctime>
#include <vector>

#include "sys/FileUtil.h"
#include "sys/TextOps.h"
#include "sys/VolumeChoice.h"
#include "sys/Win32Handle.h"

namespace {

constexpr DWORD kVolumeNameChars = 261;
constexpr wchar_t kProbeFolderName[] = L"DraymontPkg";
constexpr int64_t kTempCacheNameTries = 16;
constexpr wchar_t kTempCacheAccess[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

struct TempCacheFolderState {
    std::wstring folder;
    // Only there does the folder's protected access list hold.
    bool onVolumeWithAccessLists = false;
};

TempCacheFolderState& TempCacheFolderValue() {
    static TempCacheFolderState state;
    return state;
}

std::wstring FirstPartWithBackslash(const std::wstring& path) {
    const std::vector<std::wstring> parts = SplitAny(path, L"\\");
    return parts.empty() ? std::wstring() : parts[0] + L'\\';
}

// All mount paths of one volume, from a list of strings ended by an empty one.
std::vector<std::wstring> MountPathsOf(const wchar_t* volume) {
    std::vector<wchar_t> names(kVolumeNameChars, L'\0');
    DWORD needed = 0;
    if (!::GetVolumePathNamesForVolumeNameW(volume, names.data(), kVolumeNameChars, &needed)) {
        if (::GetLastError() != ERROR_MORE_DATA || needed == 0) return {};
        // A volume mounted in many places: ask again with the size it named.
        names.assign(needed, L'\0');
        if (!::GetVolumePathNamesForVolumeNameW(volume, names.data(), needed, &needed)) return {};
    }
    std::vector<std::wstring> paths;
    for (const wchar_t* name = names.data(); *name != L'\0'; name += paths.back().size() + 1) {
        paths.emplace_back(name);
    }
    return paths;
}

bool KeepsAccessLists(const std::wstring& root) {
    DWORD flags = 0;
    if (!::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return false;
    return (flags & FILE_PERSISTENT_ACLS) != 0;
}

std::vector<std::wstring> AllMountPaths() {
    std::vector<std::wstring> paths;
    wchar_t volume[MAX_PATH + 1] = {};
    VolumeFindHandle find(::FindFirstVolumeW(volume, MAX_PATH));
    if (!find) return paths;
    do {
        const std::wstring name = volume;
        if (name.rfind(L"\\\\?\\", 0) != 0 || name.back() != L'\\') continue;
        for (std::wstring& path : MountPathsOf(volume))
            paths.push_back(std::move(path));
    } while (::FindNextVolumeW(find.Get(), volume, MAX_PATH));
    return paths;
}

// Only a folder the probe made itself is removed again, and only while it is
// empty: a folder of that name that already exists may be a junction that a
// standard user planted, and emptying its target would be the elevated
// installer's doing. Whatever holds the name still shows that something could
// be made there, and it may be gone by the time it is looked at: another
// installer starting beside this one probes with the same name.
bool CanCreateFolderOn(const std::wstring& root) {
    const std::wstring probe = root + kProbeFolderName;
    if (::CreateDirectoryW(probe.c_str(), nullptr)) {
        ::RemoveDirectoryW(probe.c_str());
        return true;
    }
    return ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// The folder lies at a volume's root, whose access list lets authenticated
// users change what is created below it; the reporting DLL is unpacked here
// and loaded by the elevated process. So it gets a protected list of its own
// that everything below inherits: administrators and SYSTEM, nobody else.
bool CreateProtectedFolder(const std::wstring& folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kTempCacheAccess, SDDL_REVISION_1, &descriptor,
                                                                nullptr)) {
        return false;
    }
    const LocalMemory owned(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    return ::CreateDirectoryW(folder.c_str(), &attributes) != FALSE;
}

std::wstring SystemDriveRoot() {
    wchar_t windows[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, SHGFP_TYPE_CURRENT, windows))) return {};
    return FirstPartWithBackslash(windows);
}

std::vector<VolumeSpace> AllVolumes() {
    std::vector<VolumeSpace> volumes;
    for (std::wstring& path : AllMountPaths()) {
        const uint64_t free = GetFreeSpace(path);
        const bool accessLists = KeepsAccessLists(path);
        volumes.push_back({std::move(path), free, accessLists});
    }
    return volumes;
}

std::wstring WithFallbacks(std::wstring volume) {
    if (volume.empty()) volume = GetDataRootFolder();
    if (volume.empty()) volume = SystemDriveRoot();
    return volume;
}

}  // namespace

std::wstring GetUserRoamingFolder() {
    wchar_t appData[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE)) return {};
    return appData;
}

std::wstring GetDataRootFolder() {
    static std::wstring root;
    if (!root.empty()) return root;
    const std::wstring appData = GetUserRoamingFolder();
    if (appData.empty()) return root;
    root = AddBackslash(appData) + kDataRootName;
    if (!DirectoryExists(root) && !HasReparsePointBelow(appData, root)) CreateDirectoryPath(root);
    return root;
}

std::wstring GetProductDataFolder() {
    const std::wstring root = GetDataRootFolder();
    if (root.empty()) return root;
    const std::wstring folder = root + kProductDataName;
    return HasReparsePointBelow(GetUserRoamingFolder(), folder) ? std::wstring() : folder;
}

std::wstring GetTempCacheFolder() { return TempCacheFolderValue().folder; }

std::wstring GetProtectedCacheFolder() {
    const TempCacheFolderState& state = TempCacheFolderValue();
    return state.onVolumeWithAccessLists ? state.folder : std::wstring();
}

uint64_t GetFreeSpace(const std::wstring& path) {
    const std::wstring root = FirstPartWithBackslash(path);
    if (root.empty()) return 0;
    const UINT type = ::GetDriveTypeW(root.c_str());
    if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED) return 0;
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) return 0;
    return available.QuadPart;
}

std::wstring GetBestVolume() { return WithFallbacks(ChooseBestVolume(AllVolumes(), CanCreateFolderOn)); }

TempCacheFolderLifetime::TempCacheFolderLifetime() : TempCacheFolderLifetime(AllVolumes()) {}

TempCacheFolderLifetime::TempCacheFolderLifetime(const std::vector<VolumeSpace>& volumes) {
    std::wstring base = ChooseProtectableVolume(volumes, CanCreateFolderOn);
    const bool onVolumeWithAccessLists = !base.empty();
    // The skins still need a folder; no DLL is loaded from this one.
    if (!onVolumeWithAccessLists) base = WithFallbacks(ChooseBestVolume(volumes, CanCreateFolderOn));
    if (base.empty()) return;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Two installers started in the same second would share one folder and the
    // first to exit would delete the other's files: a folder that already
    // exists belongs to someone else, so take the next second's name.
    for (int64_t seconds = now; seconds < now + kTempCacheNameTries; ++seconds) {
        const std::wstring folder = base + kTempCachePrefix + FormatInt64Wide(seconds);
        if (!CreateDirectoryPath(base)) break;
        if (CreateProtectedFolder(folder)) {
            TempCacheFolderValue() = {AddBackslash(folder), onVolumeWithAccessLists};
            return;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
}

TempCacheFolderLifetime::~TempCacheFolderLifetime() {
    TempCacheFolderState& state = TempCacheFolderValue();
    if (!state.folder.empty()) DeleteTree(state.folder);
    state = {};
}
