/*
 * Finds the skin's pictures in one of three places, in turn: an images folder already in the
 * cache, an archive file left in the cache, or the embedded resource written out and extracted. It
 * stops at the first that yields an index and throws when none does. Indexing lists the folder's
 * files into entries_, sorted by resolved name, and GetImage binary-searches that list. Each
 * picture is made on its first request, or all of them at once by DecodeAll.
 * CreateDecodedResourceManager turns any construction failure into null.
 */
#include "ui/ResourceManager.h"

#include <windows.h>
#include <algorithm>

#include <new>

#include "report/EventCatalogue.h"
#include "report/LoggerServer.h"
#include "sys/CorvanError.h"
#include "sys/FileUtil.h"
#include "sys/Folders.h"
#include "sys/ResourceFile.h"
#include "sys/ZipExtract.h"

namespace {

constexpr wchar_t kArchiveName[] = L"Resource.zip";
constexpr wchar_t kImagesFolderName[] = L"images\\";
constexpr wchar_t kResourceType[] = L"BinarySystem";

// The file-name part of path as the system resolves it.
std::wstring ResolvedFileName(const std::wstring& path) {
    wchar_t* filePart = nullptr;
    // A zero-sized buffer returns the length needed, terminator included; 0 means the path cannot
    // be resolved, and the name part of the path as given is used instead.
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return GetFileNamePart(path);
    std::wstring full(needed, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), needed, full.data(), &filePart);
    // A count at or above needed means the buffer was too small; this falls back like any other
    // failure.
    if (written == 0 || written >= needed || filePart == nullptr) return GetFileNamePart(path);
    // Copies up to the terminator, so the spare nulls in full are not part of the name.
    return filePart;
}

// Ascending code-unit order; a folder listing holds each name once.
void SortByName(std::vector<std::unique_ptr<SkinEntry>>& entries) {
    // GetImage's binary search depends on this order and uses the same std::wstring comparison.
    std::sort(
        entries.begin(), entries.end(),
        [](const std::unique_ptr<SkinEntry>& a, const std::unique_ptr<SkinEntry>& b) { return a->name < b->name; });
}

}  // namespace

CResourceManager::CResourceManager(ILoggerServer* logger, std::wstring cacheFolder)
    : logger_(logger != nullptr ? logger : GetLoggerServer()), cacheFolder_(std::move(cacheFolder)) {
    if (logger_ != nullptr) {
        logger_->ClearProperties();
        logger_->SendEvent(catalogue::event::kResourceMgrStart);
    }
    // Short-circuit order: each later source runs only when the earlier ones produced no index.
    // The last one ends by extracting and indexing again.
    if (IndexImagesFolder() || ExtractArchiveFile() || WriteArchiveFromResource()) {
        SendStatus(catalogue::value::kResourceCreated);
        return;
    }
    SendStatus(catalogue::value::kResourceCreateFailed);
    throw CorvanError("load resource error");
}

CResourceManager::~CResourceManager() = default;

std::wstring CResourceManager::DefaultCacheFolder() { return GetTempCacheFolder(); }

// Names are appended as they are, so a folder given as "C:\T\" yields "C:\T\images\".
std::wstring CResourceManager::ImagesFolder() const { return cacheFolder_ + kImagesFolderName; }

std::wstring CResourceManager::ArchivePath() const { return cacheFolder_ + kArchiveName; }

void CResourceManager::SendStatus(const char* status) {
    if (logger_ == nullptr) return;
    logger_->ClearProperties();
    logger_->SetStringProperty(catalogue::prop::kResourceStatus, status);
    logger_->SendEvent(catalogue::event::kResourceStatus);
}

void CResourceManager::SendError(const char* status) {
    if (logger_ == nullptr) return;
    logger_->ClearProperties();
    logger_->SetStringProperty(catalogue::prop::kErrorStatus, status);
    logger_->SendEvent(catalogue::event::kResourceError);
}

bool CResourceManager::IndexImagesFolder() {
    const std::wstring folder = ImagesFolder();
    // A missing folder is created and counts as no index, so the constructor moves on to the
    // archive.
    if (!DirectoryExists(folder)) {
        if (!CreateDirectoryPath(folder)) throw CorvanError("make dir failed");
        return false;
    }
    // Extraction indexes again, and the new listing must replace the old one rather than add to
    // it.
    entries_.clear();
    for (auto listing = CDirectoryListing::Open(folder, L"*"); listing;) {
        if (!listing->IsDirectory()) {
            auto entry = std::make_unique<SkinEntry>();
            entry->path = listing->FullPath();
            entry->name = ResolvedFileName(entry->path);
            entries_.push_back(std::move(entry));
        }
        if (!listing->Next()) break;
    }
    // Example: 14 files send one error and still index; 0 files send two errors and return false.
    if (entries_.size() != kSkinFileCount) SendError(catalogue::value::kResourceMissing);
    if (entries_.empty()) {
        SendError(catalogue::value::kResourceMissing);
        return false;
    }
    SortByName(entries_);
    return true;
}

bool CResourceManager::ExtractArchiveFile() {
    const std::wstring archive = ArchivePath();
    // A missing or empty archive is no error here; the next source is tried.
    if (!FileExists(archive) || QueryFileSize(archive) == 0) return false;
    if (ExtractZipArchive(archive, ImagesFolder()) != 0) {
        SendError(catalogue::value::kResourceUnpackFailed);
        return false;
    }
    return IndexImagesFolder();
}

bool CResourceManager::WriteArchiveFromResource() {
    // An empty cache folder is reported, but the write still goes ahead with a relative path.
    if (cacheFolder_.empty()) SendError(catalogue::value::kCachePathFailed);
    switch (WriteResourceToFile(kArchiveResourceId, kResourceType, ArchivePath())) {
        case ResourceFileResult::kWritten:
            break;
        case ResourceFileResult::kNotWritten:
            // A file left from before may still do.
            SendError(catalogue::value::kResourceUnpackFailed);
            break;
        // Any other result ends this source without trying an archive.
        default:
            SendError(catalogue::value::kResourceUnpackFailed);
            return false;
    }
    return ExtractArchiveFile();
}

CSkinImage* CResourceManager::GetImage(const wchar_t* name) {
    if (name == nullptr) return nullptr;
    const std::wstring wanted(name);
    // Half-open search over [lo, hi). With a complete skin and "logo.png": mid 7 (install_banner)
    // is lower, so lo is 8; mid 11 is higher, so hi is 11; mid 9 (main_bg) is higher, so hi is 9;
    // mid 8 matches.
    size_t lo = 0, hi = entries_.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        SkinEntry& entry = *entries_[mid];
        if (entry.name == wanted) {
            if (!entry.image) {
                try {
                    // Only the path is stored here, and decoding waits for first use; CSkinImage's
                    // allocator throws bad_alloc when GDI+ memory runs out.
                    entry.image.reset(new CSkinImage(entry.path));
                } catch (const std::bad_alloc&) {
                    SendError(catalogue::value::kResourceMissing);
                    return nullptr;
                }
            }
            return entry.image.get();
        }
        if (entry.name < wanted) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    SendError(catalogue::value::kResourceMissing);
    return nullptr;
}

// A picture that cannot be made here is made, or reported, when first asked for.
void CResourceManager::DecodeAll(const std::function<bool()>& keepGoing) {
    // keepGoing is checked before each picture, so a stopped preload leaves the rest to GetImage.
    for (const auto& entry : entries_) {
        if (!keepGoing()) return;
        try {
            if (!entry->image) entry->image.reset(new CSkinImage(entry->path));
        } catch (const std::bad_alloc&) {
            return;
        }
        // Asking for the width forces the decode; the value itself is discarded.
        entry->image->Width();
    }
}

IResourceMgr* CreateResourceManager() {
    // A keepGoing that answers false ends DecodeAll at once, leaving every picture to be decoded
    // on first use.
    return CreateDecodedResourceManager([] { return false; });
}

IResourceMgr* CreateDecodedResourceManager(const std::function<bool()>& keepGoing) {
    CResourceManager* manager = nullptr;
    try {
        // Any throw, including "make dir failed" and "load resource error", becomes null.
        manager = new CResourceManager();
    } catch (...) {
        return nullptr;
    }
    manager->DecodeAll(keepGoing);
    return manager;
}
