/*
 * Extracts a flat zip archive through minizip, opened with wide-character Win32 file functions so
 * paths outside the ANSI code page work. ExtractZipArchive walks the entries in archive order;
 * ExtractCurrentEntry reads each name, decodes it as UTF-8 or from the ANSI code page according to
 * the entry's flag, and refuses any name that is not a plain file name before CopyCurrentEntry
 * streams the data to folder plus name in 64 KiB chunks. Every failure inside an entry is a
 * CorvanError, which the loop either turns into -1 or skips, depending on the mode. A file left
 * partly written is removed.
 */
#include "sys/ZipExtract.h"

#include <windows.h>

// iowin32.h relies on the declarations of unzip.h.
#include <minizip/unzip.h>

#include <minizip/iowin32.h>

#include <cwchar>
#include <vector>

#include "sys/CorvanError.h"
#include "sys/FileStream.h"
#include "sys/FileUtil.h"
#include "sys/TextEncoding.h"

namespace {

// Name buffer in bytes; a stored name of 260 bytes or more is refused rather than cut.
constexpr size_t kEntryNameBytes = 260;
// The longest single path component NTFS allows, counted in UTF-16 units.
constexpr size_t kFileNameChars = 255;
constexpr unsigned kChunkBytes = 64 * 1024;
// Bit 11 of the zip general-purpose flags marks a name stored as UTF-8.
constexpr unsigned long kUtf8NameFlag = 1u << 11;
// Control characters below the space are refused separately in HasRefusedCharacter.
constexpr wchar_t kRefusedCharacters[] = L"<>:\"/\\|?*";
constexpr const wchar_t* kDeviceNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
constexpr const wchar_t* kNumberedDevices[] = {L"COM", L"LPT"};
// Windows also takes the superscript digits one to three as port numbers.
constexpr wchar_t kPortDigits[] = L"0123456789\u00b9\u00b2\u00b3";

// Owns the minizip handle, which stays null when the archive cannot be opened; the caller checks
// Get before use.
class ZipReader {
public:
    explicit ZipReader(const std::wstring& path) {
        zlib_filefunc64_def files{};
        fill_win32_filefunc64W(&files);
        file_ = unzOpen2_64(path.c_str(), &files);
    }
    ~ZipReader() {
        if (file_ != nullptr) unzClose(file_);
    }
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;
    unzFile Get() const { return file_; }

private:
    unzFile file_ = nullptr;
};

// The part before the first dot, without trailing spaces, in capitals: what
// Windows compares with its device names.
std::wstring DeviceStem(const std::wstring& name) {
    // With no dot, find returns npos and the whole name is kept; for example "Nul .txt" gives "Nul
    // ", then "Nul", then "NUL", which matches.
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ')
        stem.pop_back();
    for (wchar_t& c : stem) {
        // Only ASCII letters are raised, which is enough because every device name is ASCII.
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return stem;
}

bool IsDeviceName(const std::wstring& name) {
    const std::wstring stem = DeviceStem(name);
    for (const wchar_t* device : kDeviceNames) {
        if (stem == device) return true;
    }
    if (stem.size() != 4 || std::wcschr(kPortDigits, stem[3]) == nullptr) return false;
    for (const wchar_t* device : kNumberedDevices) {
        if (stem.compare(0, 3, device) == 0) return true;
    }
    return false;
}

bool HasRefusedCharacter(const std::wstring& name) {
    for (const wchar_t c : name) {
        // Codes below the space are the control characters 0 to 31.
        if (c < L' ' || std::wcschr(kRefusedCharacters, c) != nullptr) return true;
    }
    return false;
}

void CopyCurrentEntry(unzFile archive, const std::wstring& target) {
    // Fails before any file is created, so there is nothing to remove.
    if (unzOpenCurrentFile(archive) != UNZ_OK) throw CorvanError("Open zip entry failed");
    int read = 0;
    try {
        // Created inside the try so that a failure to create the file is also caught and ends in
        // removal; the stream goes out of scope at the end of the try block, before RemoveFile
        // runs.
        CFileStream out(CorvanFileCreate(target));
        std::vector<char> chunk(kChunkBytes);
        while ((read = unzReadCurrentFile(archive, chunk.data(), kChunkBytes)) > 0) {
            // A short write is marked as -1 so that the loop stops and the file is removed.
            if (out.Write(chunk.data(), static_cast<uint32_t>(read)) != read) read = -1;
            if (read < 0) break;
        }
    } catch (const CorvanError&) {
        read = -1;
    }
    // Also checks the entry's CRC once all of it has been read.
    const int closed = unzCloseCurrentFile(archive);
    // read is 0 after a complete entry and negative after a minizip error or a failed write. The
    // entry is closed in every case so that the archive can move on to the next entry.
    if (read < 0 || closed != UNZ_OK) {
        RemoveFile(target);  // a partial or corrupt file is no entry
        throw CorvanError("Extract zip entry failed");
    }
}

void ExtractCurrentEntry(unzFile archive, const std::wstring& folder, ZipExtractMode mode) {
    char rawName[kEntryNameBytes] = {};
    unz_file_info64 info{};
    // One byte less than the buffer is passed, so the zero-filled buffer always keeps a
    // terminating zero.
    if (unzGetCurrentFileInfo64(archive, &info, rawName, sizeof rawName - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
        throw CorvanError("Read zip entry failed");
    }
    // size_filename is the stored length, not the copied one: a 300-byte name arrives cut to 259
    // bytes and is refused here rather than used as a shorter name.
    if (info.size_filename >= sizeof rawName) throw CorvanError("Zip entry name too long");
    // Directory entries such as "dir/" are empty too, so this mode leaves them out, while
    // kEveryEntry refuses them at the plain-name check because of the slash.
    if (mode == ZipExtractMode::kWhatCanBeWritten && info.uncompressed_size == 0) return;
    const std::wstring name = (info.flag & kUtf8NameFlag) != 0 ? Utf8ToWide(rawName) : AnsiToWide(rawName);
    if (!IsPlainFileName(name)) throw CorvanError("Zip entry is not a plain file");
    // folder must already end with its backslash.
    CopyCurrentEntry(archive, folder + name);
}

}  // namespace

bool IsPlainFileName(const std::wstring& name) {
    // Length is counted in wchar_t units against the 255 limit.
    if (name.empty() || name.size() > kFileNameChars) return false;
    // Also refuses "." and "..".
    if (name.back() == L'.' || name.back() == L' ') return false;
    return !HasRefusedCharacter(name) && !IsDeviceName(name);
}

int ExtractZipArchive(const std::wstring& archivePath, const std::wstring& folder, ZipExtractMode mode) {
    ZipReader reader(archivePath);
    // The archive could not be opened.
    if (reader.Get() == nullptr) return -1;
    int status = unzGoToFirstFile(reader.Get());
    // An archive with no entries also ends here, with UNZ_END_OF_LIST_OF_FILE.
    if (status != UNZ_OK) return -1;
    for (; status == UNZ_OK; status = unzGoToNextFile(reader.Get())) {
        try {
            ExtractCurrentEntry(reader.Get(), folder, mode);
        } catch (const CorvanError&) {
            // In kWhatCanBeWritten the entry is skipped and the loop goes on.
            if (mode == ZipExtractMode::kEveryEntry) return -1;
        }
    }
    // Any other status from unzGoToNextFile, such as a damaged central directory, gives -1 even
    // though earlier entries were already written.
    return status == UNZ_END_OF_LIST_OF_FILE ? 0 : -1;
}
