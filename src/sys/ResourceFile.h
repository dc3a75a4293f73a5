// A resource of the running executable written out as a file: the archives
// the installer carries (the skin, the reporting SDK).
#pragma once

#include <string>

enum class ResourceFileResult {
    kWritten,
    kNoModule,
    kNotFound,
    kEmpty,
    kNotLoaded,
    kNotWritten,  // the file could not be created or not all bytes written
};

// Writes resource id of the given type to path, replacing an older file.
ResourceFileResult WriteResourceToFile(int id, const wchar_t* type, const std::wstring& path);
