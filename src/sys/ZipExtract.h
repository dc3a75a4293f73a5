// Extraction of a flat zip archive into a folder: the skin, and the
// reporting SDK with its companion DLL.
#pragma once

#include <string>

enum class ZipExtractMode {
    // Every entry is written; the first one that fails stops the extraction
    // with failure.
    kEveryEntry,
    // Entries that are empty or fail are left out and the others written;
    // whoever uses the files notices what is missing.
    kWhatCanBeWritten,
};

// The entries of archivePath written to folder (with its trailing backslash)
// under their stored names, in archive order, replacing older files. 0 on
// success; -1 when the archive cannot be opened or has no entries, or (in
// kEveryEntry) when an entry fails. An entry whose name is not a plain file
// name (IsPlainFileName) fails: nothing may be written outside folder.
int ExtractZipArchive(const std::wstring& archivePath, const std::wstring& folder,
                      ZipExtractMode mode = ZipExtractMode::kEveryEntry);

// A name that, appended to a folder, names a file in that folder and nothing
// else: no separator, drive or stream (":"), no "." or "..", none of the
// characters Windows refuses in file names, no trailing dot or space (Windows
// would drop them and write another name) and no device name such as "CON"
// or "nul.txt", which would open the device instead.
bool IsPlainFileName(const std::wstring& name);
