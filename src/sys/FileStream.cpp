/*
 * Opens Windows files for the stream and implements CFileStream's positioning, sizing, reading,
 * writing and file times over one handle. Every positioning call goes through Seek, which clears
 * the end-of-file flag; Read sets the flag and Write clears it. File times are converted from
 * FILETIME units to Unix seconds.
 */
#include "sys/FileStream.h"

#include <algorithm>
#include <iterator>

#include "sys/CorvanError.h"

namespace {

// FILETIME counts 100-nanosecond units from 1601, and this is that count at the start of 1970, so
// a FILETIME equal to it converts to 0.
constexpr int64_t kFileTimeOf1970 = 116444736000000000LL;
constexpr int64_t kFileTimeUnitsPerSecond = 10000000LL;
constexpr uint32_t kWritePieceBytes = 256 * 1024;

// Indexed by the mode bits that CorvanFileOpen extracts: access from bits 0-1 (0 read, 1 write, 2
// both), sharing from bits 4-7, where codes 0 and 1 both share nothing.
constexpr DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
constexpr DWORD kSharing[] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};

}  // namespace

int64_t FileTimeToUnixSeconds(const FILETIME& time) noexcept {
    const int64_t units = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // Times before 1970 give negative seconds, rounded toward zero by the division.
    return (units - kFileTimeOf1970) / kFileTimeUnitsPerSecond;
}

HANDLE CorvanFileCreate(const std::wstring& path) {
    if (path.empty()) throw CorvanError("filename can't be empty");
    // CREATE_ALWAYS empties an existing file; the handle shares reads and writes with others.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw CorvanError("CorvanFileCreate failed");
    return file;
}

HANDLE CorvanFileOpen(uint16_t mode, const std::wstring& path) {
    // kOpenCreate is tested before the bit fields are read, so it never reaches the tables.
    if (mode == kOpenCreate) return CorvanFileCreate(path);
    const unsigned access = mode & 0x3;
    const unsigned sharing = (mode >> 4) & 0xF;
    // An out-of-range code returns null rather than throwing; mode 0x0003 has access code 3 and is
    // refused.
    if (access >= std::size(kAccess) || sharing >= std::size(kSharing)) return nullptr;
    HANDLE file = ::CreateFileW(path.c_str(), kAccess[access], kSharing[sharing], nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw CorvanError("CorvanFileOpen failed");
    return file;
}

int64_t CFileStream::Seek(int64_t offset, int origin) {
    eof_ = false;
    // SetFilePointer takes the offset split into 32-bit halves and hands the new position back the
    // same way.
    LONG high = static_cast<LONG>(offset >> 32);
    const DWORD low =
        ::SetFilePointer(file_.Get(), static_cast<LONG>(offset & 0xFFFFFFFF), &high, static_cast<DWORD>(origin));
    // A low half of INVALID_SET_FILE_POINTER is also a legal position, so it counts as failure
    // only together with a last error other than NO_ERROR.
    if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) return -1;
    return (static_cast<int64_t>(high) << 32) | low;
}

int64_t CFileStream::Tell() { return Seek(0, FILE_CURRENT); }

int64_t CFileStream::SeekTo(int64_t position) { return Seek(position, FILE_BEGIN); }

// Measures by seeking to the end and back to the saved position; -1 when the current position
// cannot be read.
int64_t CFileStream::GetSize() {
    const int64_t position = Tell();
    if (position == -1) return -1;
    const int64_t size = Seek(0, FILE_END);
    SeekTo(position);
    return size;
}

// Truncates or extends at size; once that seek succeeds, the position is left at 0 whatever
// SetEndOfFile answers.
bool CFileStream::SetSize(int64_t size) {
    if (SeekTo(size) == -1) return false;
    const bool ended = ::SetEndOfFile(file_.Get()) != FALSE;
    SeekTo(0);
    eof_ = false;
    return ended;
}

// Returns the count read, -1 with eof_ set for a zero-byte read, and 0 for a null buffer or zero
// count.
int32_t CFileStream::Read(void* buffer, uint32_t count) {
    if (buffer == nullptr || count == 0) return 0;
    DWORD read = 0;
    if (!::ReadFile(file_.Get(), buffer, count, &read, nullptr)) {
        // ERROR_HANDLE_EOF is handled like a zero-byte read.
        if (::GetLastError() == ERROR_HANDLE_EOF) {
            eof_ = true;
            return -1;
        }
        return static_cast<int32_t>(read);
    }
    if (read == 0) {
        eof_ = true;
        return -1;
    }
    return static_cast<int32_t>(read);
}

// In pieces: on Linux (6.x, ext4) a buffered write of 512 KiB or more took
// about eight times the kernel time of the same bytes written 256 KiB at a
// time, and more again while the system wrote other files back, which under
// Wine every WriteFile is.
int32_t CFileStream::Write(const void* buffer, uint32_t count) {
    eof_ = false;
    if (buffer == nullptr || count == 0) return 0;
    const char* bytes = static_cast<const char*>(buffer);
    uint32_t total = 0;
    while (total < count) {
        // For 600 KiB the pieces are 256, 256 and 88 KiB.
        const uint32_t piece = std::min(count - total, kWritePieceBytes);
        DWORD written = 0;
        if (!::WriteFile(file_.Get(), bytes + total, piece, &written, nullptr)) return -1;
        total += written;
        // A short piece ends the loop and returns the bytes written so far; a failed WriteFile
        // returns -1 even after earlier pieces landed.
        if (written < piece) break;
    }
    return static_cast<int32_t>(total);
}

bool CFileStream::GetFileTimes(int64_t& creation, int64_t& lastAccess, int64_t& lastWrite) {
    FILETIME created{}, accessed{}, written{};
    // The outputs stay untouched when the query fails.
    if (!::GetFileTime(file_.Get(), &created, &accessed, &written)) return false;
    creation = FileTimeToUnixSeconds(created);
    lastAccess = FileTimeToUnixSeconds(accessed);
    lastWrite = FileTimeToUnixSeconds(written);
    return true;
}
