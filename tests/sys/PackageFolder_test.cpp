#include "sys/PackageFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "sys/FileStream.h"
#include "sys/FileUtil.h"
#include "sys/Md5.h"
#include "sys/Win32Handle.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

void WriteFile(const std::wstring& path, const std::string& bytes) {
    CFileStream file(CorvanFileCreate(path));
    ASSERT_EQ(file.Write(bytes.data(), static_cast<uint32_t>(bytes.size())), static_cast<int32_t>(bytes.size()));
}

HANDLE OpenForWriting(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A later run finds the folder an earlier one made and takes it again: that
// is what lets a verified package be reused.
TEST(PackageFolder, IsMadeOnceAndFoundAgainByTheNextRun) {
    ScratchFolder scratch;
    const std::wstring base = scratch.Path(L"Packages");
    std::wstring first;
    {
        const CPackageFolder folder(base);
        first = folder.Path();
        EXPECT_EQ(first, base + L"\\");
        EXPECT_TRUE(DirectoryExists(first));
    }
    const CPackageFolder again(base);
    EXPECT_EQ(again.Path(), first);
    const std::wstring check = base + L".check" + std::to_wstring(::GetCurrentProcessId());
    EXPECT_FALSE(DirectoryExists(check));
    EXPECT_FALSE(DirectoryExists(check + L".0"));
}

// The folder the check makes for comparison may be taken: left by a run that
// ended before removing it, or made by anyone beside the installer's folder.
// The check takes another name, and the installer's folder still counts.
TEST(PackageFolder, ATakenCheckFolderNameIsPassedOver) {
    ScratchFolder scratch;
    const std::wstring base = scratch.Path(L"Packages");
    { const CPackageFolder made(base); }
    const std::wstring check = base + L".check" + std::to_wstring(::GetCurrentProcessId());
    for (const std::wstring& taken : {check, check + L".0", check + L".1"})
        ASSERT_TRUE(::CreateDirectoryW(taken.c_str(), nullptr));
    const CPackageFolder again(base);
    EXPECT_EQ(again.Path(), base + L"\\");
}

// Something that is not the installer's folder stands under the name: it is
// left as it is and the next name is taken.
TEST(PackageFolder, WhatIsNoInstallerFolderIsLeftAloneForTheNextName) {
    ScratchFolder scratch;
    const std::wstring base = scratch.Path(L"Packages");
    WriteFile(base, "a file, not a folder");
    const CPackageFolder folder(base);
    EXPECT_EQ(folder.Path(), base + L".1\\");
    EXPECT_TRUE(FileExists(base));
}

TEST(PackageFolder, HoldsOnlyFilesDirectlyInside) {
    ScratchFolder scratch;
    const CPackageFolder folder(scratch.Path(L"Packages"));
    const std::wstring inside = folder.Path();
    struct Case {
        std::wstring path;
        bool held;
    };
    const Case cases[] = {
        {inside + L"tarvel_setup.exe", true},
        {scratch.Path(L"PACKAGES\\Tarvel_Setup.exe"), true},
        {inside + L"sub\\tarvel_setup.exe", false},
        {inside + L"..\\tarvel_setup.exe", false},
        {inside + L"..", false},
        {inside, false},
        {inside + L"tarvel_setup.exe:stream", false},
        {inside + L"a/b.exe", false},
        {scratch.Path(L"Packages.1\\tarvel_setup.exe"), false},
        {scratch.Path(L"Packagestarvel_setup.exe"), false},
        {L"C:\\users\\Public\\planted\\setup.exe", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folder.Holds(c.path), c.held) << Narrow(c.path);
    }
}

// From its last byte until the setup program has started, nobody changes,
// renames or deletes a verified package; a second name for it could.
TEST(PackageFolder, AHeldPackageCanOnlyBeRead) {
    ScratchFolder scratch;
    const std::wstring path = scratch.Path(L"tarvel_setup.exe");
    const std::wstring moved = scratch.Path(L"moved.exe");
    WriteFile(path, "package bytes");
    {
        const FileHandle held(OpenHeldPackage(path));
        ASSERT_TRUE(held);
        EXPECT_FALSE(FileHandle(OpenForWriting(path)));
        EXPECT_FALSE(::DeleteFileW(path.c_str()));
        EXPECT_FALSE(::MoveFileW(path.c_str(), moved.c_str()));
        EXPECT_TRUE(FileHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr)));
        EXPECT_EQ(Md5OfHeldFile(held.Get()), Md5OfBytes("package bytes", 13));
    }
    {
        // Someone who writes to it already keeps it from being held.
        const FileHandle writer(OpenForWriting(path));
        ASSERT_TRUE(writer);
        EXPECT_FALSE(FileHandle(OpenHeldPackage(path)));
    }
    EXPECT_FALSE(FileHandle(OpenHeldPackage(scratch.Path(L"missing.exe"))));
    EXPECT_FALSE(FileHandle(OpenHeldPackage(scratch.Folder())));
    ASSERT_TRUE(::CreateHardLinkW(scratch.Path(L"second_name.exe").c_str(), path.c_str(), nullptr));
    EXPECT_FALSE(FileHandle(OpenHeldPackage(path)));
}

// Whether the package is made afresh or an earlier run's is taken up again.
TEST(PackageFolder, APackageBeingWrittenCanOnlyBeRead) {
    ScratchFolder scratch;
    const std::wstring path = scratch.Path(L"tarvel_setup.exe");
    for (HANDLE (*opener)(const std::wstring&) : {CreateUnsharedPackage, OpenUnsharedPackage}) {
        const FileHandle writer(opener(path));
        ASSERT_TRUE(writer);
        EXPECT_FALSE(FileHandle(OpenForWriting(path)));
        EXPECT_FALSE(::DeleteFileW(path.c_str()));
        EXPECT_TRUE(FileHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
        const FileIdentity identity = IdentityOf(writer.Get());
        EXPECT_FALSE(identity == FileIdentity{});
        const FileHandle reader(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_TRUE(IdentityOf(reader.Get()) == identity);
    }
    EXPECT_FALSE(FileHandle(OpenUnsharedPackage(scratch.Path(L"missing.exe"))));
    ASSERT_TRUE(::CreateHardLinkW(scratch.Path(L"second_name.exe").c_str(), path.c_str(), nullptr));
    EXPECT_FALSE(FileHandle(OpenUnsharedPackage(path)));
}

// The saved state of a download is replaced in one step; neither its name
// nor the name its new bytes go to first ever writes a file that has
// another name.
TEST(PackageFolder, SmallFilesAreReplacedWholeAndNeverThroughASecondName) {
    ScratchFolder scratch;
    const std::wstring path = scratch.Path(L"download.state");
    ASSERT_TRUE(ReplaceFileWhole(path, "first"));
    ASSERT_TRUE(ReplaceFileWhole(path, "second"));
    EXPECT_EQ(ReadSmallFile(path, 64), "second");
    EXPECT_FALSE(FileExists(path + L".new"));

    const std::wstring secondName = scratch.Path(L"second_name.state");
    ASSERT_TRUE(::CreateHardLinkW(secondName.c_str(), path.c_str(), nullptr));
    EXPECT_FALSE(ReadSmallFile(path, 64));
    const std::wstring planted = scratch.Path(L"planted.txt");
    WriteFile(planted, "planted");
    ASSERT_TRUE(::CreateHardLinkW((path + L".new").c_str(), planted.c_str(), nullptr));
    ASSERT_TRUE(ReplaceFileWhole(path, "third"));
    EXPECT_EQ(ReadSmallFile(path, 64), "third");
    EXPECT_EQ(ReadSmallFile(planted, 64), "planted");
    EXPECT_EQ(ReadSmallFile(secondName, 64), "second");

    EXPECT_FALSE(ReadSmallFile(path, 4)) << "larger than the reader takes";
    EXPECT_FALSE(ReadSmallFile(scratch.Path(L"missing.state"), 64));
    EXPECT_FALSE(ReadSmallFile(scratch.Folder(), 64));
}

TEST(PackageFolder, TheDigestOfAHeldFileIsTheWholeFilesWhereverItsPositionIs) {
    ScratchFolder scratch;
    const std::wstring path = scratch.Path(L"big.bin");
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31 % 251);
    WriteFile(path, bytes);
    WriteFile(scratch.Path(L"empty.bin"), "");
    const FileHandle held(OpenHeldPackage(path));
    ASSERT_TRUE(held);
    LARGE_INTEGER middle{};
    middle.QuadPart = 1000;
    ::SetFilePointerEx(held.Get(), middle, nullptr, FILE_BEGIN);
    EXPECT_EQ(Md5OfHeldFile(held.Get()), Md5OfBytes(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())));
    const FileHandle empty(OpenHeldPackage(scratch.Path(L"empty.bin")));
    EXPECT_EQ(Md5OfHeldFile(empty.Get()), "");
}

}  // namespace
