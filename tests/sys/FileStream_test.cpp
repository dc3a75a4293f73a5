/*
 * Exercises CFileStream over files opened through CorvanFileCreate and CorvanFileOpen. It covers
 * reads and the end-of-file flag, a write large enough to span several pieces, size changes past 4
 * GiB, open-mode flags and their error texts, file-time conversion, and Release. Each test gets a
 * fresh path inside its own scratch folder.
 */
#include "sys/FileStream.h"

#include <gtest/gtest.h>

#include <string>

#include "sys/CorvanError.h"
#include "sys/FileUtil.h"
#include "tests/support/ScratchFolder.h"

namespace {

class FileStreamTest : public ::testing::Test {
protected:
    ScratchFolder scratch_;
    // Members initialise in declaration order, so scratch_ must stay above path_, which is built
    // from it.
    std::wstring path_ = scratch_.Path(L"stream.bin");
};

TEST_F(FileStreamTest, ReadAtEndOfFileSetsEofUntilSeek) {
    CFileStream stream(CorvanFileCreate(path_));
    ASSERT_EQ(stream.Write("hello", 5), 5);
    ASSERT_EQ(stream.SeekTo(0), 0);
    char buffer[16] = {};
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 5);
    EXPECT_FALSE(stream.IsEof());
    // A read at the end returns -1 and sets the end-of-file flag, while the earlier read that
    // merely reached the end returned 5 and left it clear.
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), -1);
    EXPECT_TRUE(stream.IsEof());
    // Origin 1 counts from the current position: offset 0 reports 5 and clears the flag.
    EXPECT_EQ(stream.Seek(0, 1), 5);
    EXPECT_FALSE(stream.IsEof());
    // A null buffer or a zero length returns 0 rather than an error.
    EXPECT_EQ(stream.Read(nullptr, 4), 0);
    EXPECT_EQ(stream.Read(buffer, 0), 0);
    EXPECT_EQ(stream.Write(nullptr, 4), 0);
}

// The stream writes in pieces; a write that spans several, and ends inside
// one, lands whole and in order.
TEST_F(FileStreamTest, ALargeWriteLandsWholeAndInOrder) {
    // One MiB plus three bytes, written after a two-byte head, so the total does not fall on a
    // power-of-two boundary.
    std::string bytes((1 << 20) + 3, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4093);
    CFileStream stream(CorvanFileCreate(path_));
    ASSERT_EQ(stream.Write("ab", 2), 2);
    ASSERT_EQ(stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size())), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(stream.SeekTo(0), 0);
    std::string back(bytes.size() + 2, '\0');
    ASSERT_EQ(stream.Read(back.data(), static_cast<uint32_t>(back.size())), static_cast<int32_t>(back.size()));
    EXPECT_TRUE(back == "ab" + bytes);
}

TEST_F(FileStreamTest, SizeQueriesKeepPositionAndSetSizeRewinds) {
    CFileStream stream(CorvanFileCreate(path_));
    ASSERT_EQ(stream.Write("0123456789", 10), 10);
    ASSERT_EQ(stream.SeekTo(3), 3);
    EXPECT_EQ(stream.GetSize(), 10);
    EXPECT_EQ(stream.Tell(), 3);

    // Extending past 4 GiB checks that both halves of the 64-bit offset travel.
    const int64_t large = (int64_t{1} << 32) + 7;
    // SetSize also moves the position back to 0, as the Tell checks pin down.
    ASSERT_TRUE(stream.SetSize(large));
    EXPECT_EQ(stream.Tell(), 0);
    EXPECT_EQ(stream.GetSize(), large);
    // Origin 2 counts from the end: 2^32 + 7 - 7 lands exactly on 2^32, which needs the high half
    // of the offset.
    EXPECT_EQ(stream.Seek(-7, 2), int64_t{1} << 32);

    ASSERT_TRUE(stream.SetSize(0));
    EXPECT_EQ(stream.GetSize(), 0);
    EXPECT_EQ(stream.Tell(), 0);
    EXPECT_EQ(QueryFileSize(path_), 0u);
}

TEST_F(FileStreamTest, OpenModes) {
    { CFileStream created(CorvanFileCreate(path_)); }
    // Going by the two comments, the low nibble gives the access and the high nibble the sharing;
    // invalid values return null instead of throwing as a sharing refusal does below.
    EXPECT_EQ(CorvanFileOpen(0x03, path_), nullptr);  // access 3 is invalid
    EXPECT_EQ(CorvanFileOpen(0x50, path_), nullptr);  // sharing 5 is invalid

    // The read-shared mode lets a writer in while the file is open.
    CFileStream reader(CorvanFileOpen(kOpenReadShared, path_));
    CFileStream writer(CorvanFileOpen(0x42, path_));
    EXPECT_EQ(writer.Write("ab", 2), 2);
    char buffer[4] = {};
    EXPECT_EQ(reader.Write("x", 1), -1);  // opened for reading only
    EXPECT_EQ(reader.Read(buffer, 4), 2);

    // Exclusive sharing refuses a second opener.
    EXPECT_THROW(CorvanFileOpen(0x00, path_), CorvanError);
}

TEST_F(FileStreamTest, OpenErrorsCarryTheirTexts) {
    // Runs the opener and returns the CorvanError text, or "no error" when nothing is thrown, so
    // each expectation compares one string.
    const auto messageOf = [](auto open) -> std::string {
        try {
            open();
        } catch (const CorvanError& error) {
            return error.what();
        }
        return "no error";
    };
    EXPECT_EQ(messageOf([] { CorvanFileOpen(kOpenCreate, L""); }), "filename can't be empty");
    // A missing file and a missing parent folder give per-function texts, while the empty name has
    // its own.
    EXPECT_EQ(messageOf([&] { CorvanFileOpen(kOpenReadShared, scratch_.Path(L"missing")); }), "CorvanFileOpen failed");
    EXPECT_EQ(messageOf([&] { CorvanFileCreate(scratch_.Path(L"no\\such\\folder\\f")); }), "CorvanFileCreate failed");
}

TEST_F(FileStreamTest, FileTimesAreUnixSeconds) {
    FILETIME epoch{};
    // The count of 100-nanosecond FILETIME units from 1601 to the Unix epoch, split into the two
    // 32-bit halves the struct holds.
    const int64_t units = 116444736000000000LL;
    epoch.dwLowDateTime = static_cast<DWORD>(units & 0xFFFFFFFF);
    epoch.dwHighDateTime = static_cast<DWORD>(units >> 32);
    EXPECT_EQ(FileTimeToUnixSeconds(epoch), 0);

    CFileStream stream(CorvanFileCreate(path_));
    FILETIME when{};
    // Adding 9999999 units, just under one second, shows that conversion truncates: the result
    // stays 1733900000.
    const int64_t at = units + 1733900000LL * 10000000LL + 9999999;  // rounds down
    when.dwLowDateTime = static_cast<DWORD>(at & 0xFFFFFFFF);
    when.dwHighDateTime = static_cast<DWORD>(at >> 32);
    ASSERT_TRUE(::SetFileTime(stream.NativeHandle(), &when, &when, &when));
    int64_t created = 0, accessed = 0, written = 0;
    ASSERT_TRUE(stream.GetFileTimes(created, accessed, written));
    EXPECT_EQ(created, 1733900000);
    EXPECT_EQ(written, created);
}

TEST_F(FileStreamTest, ReleaseFreesHeapStreams) {
    // The stream is reached only through the interface pointer, so Release alone must free it.
    ICorvanStream* stream = new CFileStream(CorvanFileCreate(path_));
    stream->Release();
    // The handle is closed: the file can be deleted.
    EXPECT_TRUE(RemoveFile(path_));
}

}  // namespace
