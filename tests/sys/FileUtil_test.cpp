/*
 * Tests the path helpers and the directory operations. The helpers split a path into directory,
 * file name and extension, and recognise full paths and valid folder paths. The operations create,
 * list and delete directory trees and check for reparse points between a root and a path below it.
 * Both backslash and forward slash end a path component, while AddBackslash treats a trailing
 * forward slash as already terminated. Each test that touches the disk works inside its own
 * ScratchFolder.
 */
#include "sys/FileUtil.h"

#include <gtest/gtest.h>

#include <set>

#include "sys/FileStream.h"
#include "sys/TextEncoding.h"
#include "tests/support/ScratchFolder.h"

namespace {

// The byte count comes from strlen, so the terminating null is not written: "12345" gives a
// five-byte file.
void WriteFile(const std::wstring& path, const char* text) {
    CFileStream stream(CorvanFileCreate(path));
    stream.Write(text, static_cast<uint32_t>(strlen(text)));
}

TEST(FileUtil, PathPieces) {
    EXPECT_EQ(AddBackslash(L"C:\\Apps"), L"C:\\Apps\\");
    EXPECT_EQ(AddBackslash(L"C:\\Apps/"), L"C:\\Apps/");
    // An empty path stays empty rather than gaining a lone backslash.
    EXPECT_EQ(AddBackslash(L""), L"");
    // Only the last component's last dot counts: a dotted folder name gives no extension, and
    // setup.tar.gz gives .gz.
    EXPECT_EQ(GetExtension(L"C:\\dir.old\\file"), L"");
    EXPECT_EQ(GetExtension(L"setup.tar.gz"), L".gz");
    EXPECT_EQ(GetExtension(L"C:/a.b/c"), L"");
    EXPECT_EQ(GetDirectoryPart(L"C:\\a\\b\\file.txt"), L"C:\\a\\b\\");
    EXPECT_EQ(GetFileNamePart(L"C:\\a\\b\\file.txt"), L"file.txt");
    // A path ending in a separator has an empty file name.
    EXPECT_EQ(GetFileNamePart(L"C:\\a\\b\\"), L"");
}

// The forms the installer's own path takes: on a drive, on a share, in the
// device namespace, and Wine's name for a folder no drive covers.
TEST(FileUtil, OwnPathForms) {
    struct Case {
        const wchar_t* path;
        bool full;
        const wchar_t* directory;
    };
    const Case cases[] = {
        {L"C:\\Downloads\\TarvelSetup_U1234567.exe", true, L"C:\\Downloads\\"},
        {L"\\\\server\\share\\TarvelSetup_U1234567.exe", true, L"\\\\server\\share\\"},
        {L"\\\\?\\UNC\\server\\share\\TarvelSetup_U1234567.exe", true, L"\\\\?\\UNC\\server\\share\\"},
        {L"\\\\?\\C:\\Downloads\\TarvelSetup_U1234567.exe", true, L"\\\\?\\C:\\Downloads\\"},
        {L"\\\\?\\unix\\tmp\\x\\TarvelSetup_U1234567.exe", true, L"\\\\?\\unix\\tmp\\x\\"},
        {L"unix\\tmp\\x\\TarvelSetup_U1234567.exe", false, nullptr},
        {L"\\tmp\\TarvelSetup_U1234567.exe", false, nullptr},
        {L"C:TarvelSetup_U1234567.exe", false, nullptr},
        {L"1:\\TarvelSetup_U1234567.exe", false, nullptr},
        {L"\\\\\\server\\TarvelSetup_U1234567.exe", false, nullptr},
        {L"", false, nullptr},
    };
    for (const Case& c : cases) {
        const std::wstring path = c.path;
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        EXPECT_EQ(IsFullPath(path), c.full);
        // Splitting is checked only for full paths, since the refused forms have no expected
        // directory.
        if (!c.full) continue;
        EXPECT_EQ(GetDirectoryPart(path), c.directory);
        EXPECT_EQ(GetFileNamePart(path), L"TarvelSetup_U1234567.exe");
        EXPECT_EQ(GetExtension(path), L".exe");
    }
}

TEST(FileUtil, ValidFolderPaths) {
    struct Case {
        const wchar_t* path;
        bool valid;
    };
    // A bare drive and a trailing backslash pass. An empty component, a forward slash, a second
    // colon, a digit or two-letter drive, and any of ? < > | or a double quote are refused.
    const Case cases[] = {
        {L"C:\\Program Files\\Demo", true},
        {L"C:\\Demo\\", true},
        {L"C:", true},
        {L"d:\\x", true},
        {L"C:\\a\\\\b", false},
        {L"1:\\a", false},
        {L"C:\\a\\b?", false},
        {L"CC:\\a", false},
        {L"C\\a", false},
        {L"", false},
        {L"C:\\a:b", false},
        {L"C:\\a/b", false},
        {L":C\\a", false},
        {L"C:\\a<b>", false},
        {L"C:\\a|b", false},
        {L"C:\\\"a\"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidFolderPath(c.path), c.valid) << std::string(c.path, c.path + wcslen(c.path));
    }
}

TEST(FileUtil, CreateListAndDeleteTree) {
    ScratchFolder scratch;
    const std::wstring root = scratch.Path(L"a");
    EXPECT_FALSE(DirectoryExists(root));
    // The mixed separators check that CreateDirectoryPath splits on both, creating b and c in one
    // call.
    ASSERT_TRUE(CreateDirectoryPath(root + L"\\b/c"));
    EXPECT_TRUE(DirectoryExists(root + L"\\b\\c\\"));
    EXPECT_FALSE(FileExists(root + L"\\b"));

    WriteFile(root + L"\\top.txt", "12345");
    WriteFile(root + L"\\b\\c\\deep.bin", "x");
    EXPECT_TRUE(FileExists(root + L"\\top.txt"));
    EXPECT_FALSE(DirectoryExists(root + L"\\top.txt"));
    EXPECT_EQ(QueryFileSize(root + L"\\top.txt"), 5u);
    // A missing file reports size 0, the same as an empty file.
    EXPECT_EQ(QueryFileSize(root + L"\\missing"), 0u);

    std::set<std::wstring> names;
    auto listing = CDirectoryListing::Open(root, L"*");
    ASSERT_TRUE(listing);
    // Open leaves the first entry current, so the loop reads it before calling Next; the expected
    // set shows that . and .. are not returned.
    do {
        names.insert(listing->Name() + (listing->IsDirectory() ? L"/" : L""));
        EXPECT_EQ(listing->FullPath(), root + L"\\" + listing->Name());
    } while (listing->Next());
    EXPECT_EQ(names, (std::set<std::wstring>{L"b/", L"top.txt"}));
    // A pattern with no match makes Open return an empty result rather than a listing with no
    // entries.
    EXPECT_FALSE(CDirectoryListing::Open(root + L"\\b\\c", L"*.txt"));

    EXPECT_TRUE(DeleteTree(root));
    EXPECT_FALSE(DirectoryExists(root));
    // An empty path is refused, while a path that never existed counts as already deleted.
    EXPECT_FALSE(DeleteTree(L""));
    EXPECT_TRUE(DeleteTree(scratch.Path(L"never-existed")));
}

TEST(FileUtil, CreateDirectoryPathStopsAtAnInvalidName) {
    ScratchFolder scratch;
    // The invalid name stops creation partway, and the level before it remains on disk.
    EXPECT_FALSE(CreateDirectoryPath(scratch.Path(L"ok\\bad?name\\x")));
    EXPECT_TRUE(DirectoryExists(scratch.Path(L"ok")));
}

// Links themselves are planted from outside a Windows program (the planted
// link end-to-end test): these are the paths around them.
TEST(FileUtil, ReparsePointCheckCoversOnlyPathsBelowTheRoot) {
    ScratchFolder scratch;
    const std::wstring root = scratch.Path(L"root");
    ASSERT_TRUE(CreateDirectoryPath(root + L"\\a\\b"));
    struct Case {
        std::wstring root;
        std::wstring path;
        bool refused;
    };
    // A path counts as refused when it is not at or below the root as text. A .. climb out, a
    // sibling whose name merely extends the root's (rootx), a separate folder and an empty root
    // are all refused. Missing levels under the root are not.
    const Case cases[] = {
        {root, root + L"\\a\\b\\", false},
        {root + L"\\", root + L"\\a\\b\\config.ini", false},
        {root, root + L"\\a\\missing\\deeper\\config.ini", false},
        {root, root, false},
        {root, root + L"\\a\\..\\..\\elsewhere", true},
        {root, root + L"x\\a", true},
        {root, scratch.Path(L"other"), true},
        {L"", root, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasReparsePointBelow(c.root, c.path), c.refused) << WideToUtf8(c.path);
    }
}

}  // namespace
