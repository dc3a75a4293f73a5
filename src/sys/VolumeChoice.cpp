/*
 * Picks the writable volume with the most free space; ChooseProtectableVolume first copies out the
 * volumes that keep access lists.
 */
#include "sys/VolumeChoice.h"

std::wstring ChooseBestVolume(const std::vector<VolumeSpace>& volumes,
                              const std::function<bool(const std::wstring& root)>& writable) {
    uint64_t best = 0;
    std::wstring result;
    for (const VolumeSpace& volume : volumes) {
        // The strict comparison keeps the earlier volume on a tie. Since best starts at 0, a
        // volume with no free space is never chosen.
        if (volume.freeBytes <= best || !writable(volume.root)) continue;
        best = volume.freeBytes;
        result = volume.root;
    }
    return result;
}

std::wstring ChooseProtectableVolume(const std::vector<VolumeSpace>& volumes,
                                     const std::function<bool(const std::wstring& root)>& writable) {
    std::vector<VolumeSpace> protectable;
    for (const VolumeSpace& volume : volumes) {
        if (volume.persistentAcls) protectable.push_back(volume);
    }
    return ChooseBestVolume(protectable, writable);
}
