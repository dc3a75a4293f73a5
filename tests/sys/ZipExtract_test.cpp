/*
 * Builds small ZIP archives with minizip, storing entries uncompressed, and checks
 * ExtractZipArchive against them: unsafe entry names, the default mode that stops at the first bad
 * entry, the lenient mode that skips what it cannot write, unreadable archives and a corrupted
 * entry. Each test gets its own scratch folder with an out folder to extract into, and FilesUnder
 * lists everything below a folder so a file written in the wrong place shows up.
 */
#include "sys/ZipExtract.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "sys/FileStream.h"
#include "sys/FileUtil.h"
#include "sys/TextEncoding.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Bit 11 of an entry's general-purpose flags marks its stored name as UTF-8.
constexpr unsigned long kUtf8NameFlag = 1u << 11;

struct Entry {
    std::string name;  // as stored
    std::string bytes;
    bool utf8 = false;
};

// Stored, not deflated: a test can find an entry's bytes in the file.
void WriteZip(const std::wstring& path, const std::vector<Entry>& entries) {
    zipFile zip = zipOpen64(WideToAnsi(path).c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const Entry& entry : entries) {
        // Method 0 and level 0 store the bytes as they are; the UTF-8 bit goes in through the flag
        // argument.
        ASSERT_EQ(zipOpenNewFileInZip4_64(zip, entry.name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                                          -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                          entry.utf8 ? kUtf8NameFlag : 0, 0),
                  ZIP_OK);
        // An empty entry gets no data write and stays zero-length.
        if (!entry.bytes.empty())
            zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

// Every file below folder, as paths relative to it.
void CollectFiles(const std::wstring& folder, const std::wstring& prefix, std::set<std::wstring>& files) {
    // Subfolders are walked recursively with their name and a backslash added to the prefix, so a
    // file in out is listed as out\first.txt.
    for (auto listing = CDirectoryListing::Open(folder, L"*"); listing;) {
        if (listing->IsDirectory()) {
            CollectFiles(listing->FullPath(), prefix + listing->Name() + L"\\", files);
        } else {
            files.insert(prefix + listing->Name());
        }
        if (!listing->Next()) break;
    }
}

std::set<std::wstring> FilesUnder(const std::wstring& folder) {
    std::set<std::wstring> files;
    CollectFiles(folder, L"", files);
    return files;
}

std::string ReadAll(const std::wstring& path) {
    CFileStream file(CorvanFileOpen(kOpenReadShared, path));
    // The whole file is read in one call sized from the file; an empty file skips Read.
    std::string bytes(static_cast<size_t>(file.GetSize()), '\0');
    if (!bytes.empty()) file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// Names that, written below a folder, would land elsewhere, open a device,
// hit a stream of another file or be written under another name.
const char* const kRefusedNames[] = {"..\\up.txt",
                                     "../up.txt",
                                     "sub/inner.txt",
                                     "sub\\inner.txt",
                                     "folder/",
                                     "C:\\drive.txt",
                                     "C:drive.txt",
                                     "\\\\server\\share\\unc.txt",
                                     "/rooted.txt",
                                     "first.txt:stream",
                                     "..",
                                     ".",
                                     "CON",
                                     "nul.txt",
                                     "Com1.log",
                                     "lpt9",
                                     "conin$",
                                     "aux .txt",
                                     "a?b.txt",
                                     "a*b.txt",
                                     "a|b.txt",
                                     "a<b.txt",
                                     "a\"b.txt",
                                     "tab\tname.txt",
                                     "trailing.",
                                     "trailing "};

class ZipExtract : public ::testing::Test {
protected:
    ScratchFolder scratch_;
    const std::wstring archive_ = scratch_.Path(L"archive.zip");
    const std::wstring folder_ = scratch_.Path(L"out\\");

    void SetUp() override { ASSERT_TRUE(CreateDirectoryPath(folder_)); }
};

TEST_F(ZipExtract, EveryEntryModeStopsAtTheFirstNameThatIsNotAPlainFileName) {
    for (const char* name : kRefusedNames) {
        SCOPED_TRACE(name);
        // The scratch folder is emptied for each name, so a file that escaped on an earlier pass
        // cannot be counted for this one.
        DeleteTree(scratch_.Folder());
        ASSERT_TRUE(CreateDirectoryPath(folder_));
        WriteZip(archive_, {{"first.txt", "1"}, {name, "escaped"}, {"last.txt", "3"}});

        EXPECT_EQ(ExtractZipArchive(archive_, folder_), -1);
        // Listed from the scratch folder, not out, so a name that climbed out would show;
        // first.txt stays, while the refused entry and everything after it are never written.
        EXPECT_EQ(FilesUnder(scratch_.Folder()), (std::set<std::wstring>{L"archive.zip", L"out\\first.txt"}));
    }
}

TEST_F(ZipExtract, WhatCanBeWrittenModeLeavesOutEmptyAndRefusedEntries) {
    std::vector<Entry> entries{{"kept.txt", "kept"}, {"empty.txt", ""}};
    for (const char* name : kRefusedNames)
        entries.push_back({name, "escaped"});
    entries.push_back({"last.txt", "last"});
    WriteZip(archive_, entries);
    // A file of an earlier run is replaced.
    CFileStream(CorvanFileCreate(folder_ + L"kept.txt")).Write("stale and longer", 16);

    // The stale text is longer than "kept", so an overwrite that did not truncate would leave
    // bytes behind. Lenient mode answers 0, carries on past every refused name to last.txt and
    // writes no file for empty.txt.
    EXPECT_EQ(ExtractZipArchive(archive_, folder_, ZipExtractMode::kWhatCanBeWritten), 0);
    EXPECT_EQ(FilesUnder(scratch_.Folder()),
              (std::set<std::wstring>{L"archive.zip", L"out\\kept.txt", L"out\\last.txt"}));
    EXPECT_EQ(ReadAll(folder_ + L"kept.txt"), "kept");
}

TEST_F(ZipExtract, PlainNamesAreWrittenAsStored) {
    // Names close to refused ones but allowed: console.txt only starts like a device, com10 is not
    // a reserved port name, and the flagged UTF-8 name is written with its accented characters.
    WriteZip(archive_, {{"main_bg.png", "png"},
                        {".hidden", "dot"},
                        {"console.txt", "not a device"},
                        {"com10.log", "not a port"},
                        {"r\xc3\xa9sum\xc3\xa9.txt", "utf-8", true}});

    ASSERT_EQ(ExtractZipArchive(archive_, folder_), 0);
    EXPECT_EQ(FilesUnder(folder_), (std::set<std::wstring>{L"main_bg.png", L".hidden", L"console.txt", L"com10.log",
                                                           L"r\u00e9sum\u00e9.txt"}));
    EXPECT_EQ(ReadAll(folder_ + L"r\u00e9sum\u00e9.txt"), "utf-8");
}

TEST_F(ZipExtract, ArchivesThatCannotBeReadFail) {
    EXPECT_EQ(ExtractZipArchive(scratch_.Path(L"missing.zip"), folder_), -1);
    CFileStream(CorvanFileCreate(archive_)).Write("not a zip archive", 17);
    EXPECT_EQ(ExtractZipArchive(archive_, folder_), -1);
    // An archive with no entries also fails, even in the lenient mode.
    WriteZip(archive_, {});
    EXPECT_EQ(ExtractZipArchive(archive_, folder_, ZipExtractMode::kWhatCanBeWritten), -1);
    EXPECT_TRUE(FilesUnder(folder_).empty());
}

// A damaged entry fails its CRC check at the end: no partial file stays.
TEST_F(ZipExtract, AnEntryWithABadChecksumLeavesNoFile) {
    WriteZip(archive_, {{"good.txt", "good"}, {"bad.txt", "MARKER-BYTES"}});
    std::string bytes = ReadAll(archive_);
    const size_t marker = bytes.find("MARKER-BYTES");
    ASSERT_NE(marker, std::string::npos);
    // The entry is stored, so its bytes appear verbatim; changing one byte keeps every size intact
    // and breaks only its checksum.
    bytes[marker] = 'W';
    CFileStream(CorvanFileCreate(archive_)).Write(bytes.data(), static_cast<uint32_t>(bytes.size()));

    EXPECT_EQ(ExtractZipArchive(archive_, folder_), -1);
    EXPECT_EQ(FilesUnder(folder_), (std::set<std::wstring>{L"good.txt"}));
    // good.txt is removed so the lenient run must write it again to pass.
    DeleteTree(folder_ + L"good.txt");
    // The lenient mode skips the damaged entry and still answers 0.
    EXPECT_EQ(ExtractZipArchive(archive_, folder_, ZipExtractMode::kWhatCanBeWritten), 0);
    EXPECT_EQ(FilesUnder(folder_), (std::set<std::wstring>{L"good.txt"}));
}

}  // namespace
