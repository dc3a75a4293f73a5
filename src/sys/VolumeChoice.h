// Which volume the installer's working folders go to: the one with the most
// free space among those a folder can be created on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct VolumeSpace {
    std::wstring root;
    uint64_t freeBytes = 0;
    // The file system keeps access lists (FILE_PERSISTENT_ACLS): not so FAT
    // and exFAT, where anyone may change any file.
    bool persistentAcls = false;
};

// The first volume, in the given order, with strictly more free space than
// every earlier writable one; writable is asked only of such volumes, since
// asking creates a folder. Empty when no volume has free space and is writable.
std::wstring ChooseBestVolume(const std::vector<VolumeSpace>& volumes,
                              const std::function<bool(const std::wstring& root)>& writable);

// As ChooseBestVolume among the volumes that keep access lists only: a folder
// there can be made one that only administrators may change.
std::wstring ChooseProtectableVolume(const std::vector<VolumeSpace>& volumes,
                                     const std::function<bool(const std::wstring& root)>& writable);
