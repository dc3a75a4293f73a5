#include "sys/Folders.h"

#include <aclapi.h>
#include <gtest/gtest.h>

#include "sys/FileStream.h"
#include "sys/FileUtil.h"
#include "sys/Win32Handle.h"

namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(Folders, DataRootIsUnderApplicationData) {
    const std::wstring root = GetDataRootFolder();
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root.substr(root.size() - 12), L"DraymontPkg\\");
    EXPECT_TRUE(DirectoryExists(root));
    EXPECT_EQ(GetProductDataFolder(), root + L"TARVELAPP\\");
}

TEST(Folders, BestVolumeIsAWritableRootWithSpace) {
    const std::wstring best = GetBestVolume();
    ASSERT_EQ(best.size(), 3u) << Narrow(best);
    EXPECT_EQ(best.substr(1), L":\\");
    EXPECT_GT(GetFreeSpace(best), 0u);
    // The test prefix's only local drive is C: (R:, the repository, is a
    // network drive and Z: is gone), so the installer's choice stays in the build tree.
    EXPECT_EQ(best, L"C:\\");
    EXPECT_FALSE(DirectoryExists(best + L"DraymontPkg"));  // the probe folder is gone again
}

TEST(Folders, FreeSpaceOfUnusablePathsIsZero) {
    EXPECT_EQ(GetFreeSpace(L"\\\\server\\share\\x"), 0u);
    EXPECT_EQ(GetFreeSpace(L""), 0u);
    EXPECT_EQ(GetFreeSpace(L"Q:\\nothing"), 0u);
}

TEST(Folders, TempCacheFolderLivesAsLongAsItsOwner) {
    std::wstring folder;
    {
        TempCacheFolderLifetime lifetime;
        folder = GetTempCacheFolder();
        ASSERT_FALSE(folder.empty());
        std::cout << "temporary cache folder: " << Narrow(folder) << "\n";
        EXPECT_EQ(folder.substr(0, 3), GetBestVolume());
        EXPECT_EQ(folder.substr(3, 12), L"DraymontPkg_");
        EXPECT_EQ(folder.back(), L'\\');
        EXPECT_TRUE(DirectoryExists(folder));
        CreateDirectoryPath(folder + L"images");
        CFileStream file(CorvanFileCreate(folder + L"images\\a.png"));
    }
    EXPECT_TRUE(GetTempCacheFolder().empty());
    EXPECT_FALSE(DirectoryExists(folder));
}

// The reporting DLLs load only from a folder whose protected access list
// holds. Without a volume that keeps access lists the folder is still made,
// for the skins, but takes no DLL. (Wine's C: keeps access lists.)
TEST(Folders, OnlyACacheFolderOnAVolumeWithAccessListsTakesDlls) {
    {
        TempCacheFolderLifetime lifetime;
        EXPECT_FALSE(GetProtectedCacheFolder().empty());
        EXPECT_EQ(GetProtectedCacheFolder(), GetTempCacheFolder());
    }
    {
        TempCacheFolderLifetime onStick({{L"C:\\", 1, false}});
        EXPECT_EQ(GetTempCacheFolder().substr(0, 15), L"C:\\DraymontPkg_");
        EXPECT_TRUE(GetProtectedCacheFolder().empty());
    }
    {
        // Another installer's probe holds the name, and is gone again before
        // this one could see a folder there; a file stands in for it. A test
        // beside this one may hold the name for a moment with its own probe.
        const std::wstring probeName = L"C:\\DraymontPkg";
        const auto holdName = [&] {
            return FileHandle(::CreateFileW(probeName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        };
        bool held = false;
        for (int tries = 0; !held && tries < 100; ++tries) {
            if (tries > 0) ::Sleep(10);
            held = static_cast<bool>(holdName());
        }
        ASSERT_TRUE(held);
        TempCacheFolderLifetime probedBeside({{L"C:\\", 1, true}});
        ::DeleteFileW(probeName.c_str());
        EXPECT_EQ(GetTempCacheFolder().substr(0, 15), L"C:\\DraymontPkg_");
        EXPECT_FALSE(GetProtectedCacheFolder().empty());
    }
    {
        TempCacheFolderLifetime withoutVolumes(std::vector<VolumeSpace>{});
        EXPECT_EQ(GetTempCacheFolder().rfind(GetDataRootFolder(), 0), 0u) << Narrow(GetTempCacheFolder());
        EXPECT_TRUE(GetProtectedCacheFolder().empty());
    }
    EXPECT_TRUE(GetProtectedCacheFolder().empty());
}

bool RunsUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The folder lies at a volume's root, where every authenticated user may
// change what is created below, and the elevated installer loads a DLL from
// it. Its access list, as the system reports it, grants nothing to anyone
// but SYSTEM, the administrators and its owner, and inherits nothing from the
// root. Wine keeps no access lists, only Unix permissions: it reports the
// grants these leave (without the folder's own list they include read access
// for everyone) but never the protection.
TEST(Folders, TempCacheFolderGrantsNothingToOrdinaryUsers) {
    TempCacheFolderLifetime lifetime;
    const std::wstring folder = GetTempCacheFolder();
    ASSERT_FALSE(folder.empty());
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(
        ::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                &owner, nullptr, &dacl, nullptr, &descriptor),
        static_cast<DWORD>(ERROR_SUCCESS));
    const LocalMemory ownedDescriptor(descriptor);
    ASSERT_NE(dacl, nullptr) << "a null list lets everyone in";

    bool systemHasFullControl = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &ace));
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        ASSERT_EQ(header->AceType, ACCESS_ALLOWED_ACE_TYPE);
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        const bool isSystem = ::IsWellKnownSid(sid, WinLocalSystemSid) != FALSE;
        EXPECT_TRUE(isSystem || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || ::EqualSid(sid, owner))
            << "ACE " << i << " grants 0x" << std::hex << allowed->Mask << " to someone else";
        EXPECT_EQ(header->AceFlags & INHERITED_ACE, 0) << "ACE " << i << " comes from the root";
        if (isSystem && (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS) systemHasFullControl = true;
    }
    EXPECT_TRUE(systemHasFullControl);
    if (RunsUnderWine()) return;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_NE(control & SE_DACL_PROTECTED, 0);
}

TEST(Folders, TwoLifetimesInOneSecondNeverShareAFolder) {
    TempCacheFolderLifetime first;
    const std::wstring firstFolder = GetTempCacheFolder();
    {
        TempCacheFolderLifetime second;
        EXPECT_NE(GetTempCacheFolder(), firstFolder);
    }
    EXPECT_TRUE(DirectoryExists(firstFolder));
    DeleteTree(firstFolder);
}

}  // namespace
