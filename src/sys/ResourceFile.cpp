/*
 * Writes one resource of the running executable to a file. It finds, sizes, loads and locks the
 * resource, then writes it in a single call, and each stage that fails returns its own result.
 */
#include "sys/ResourceFile.h"

#include <windows.h>

#include "sys/CorvanError.h"
#include "sys/FileStream.h"

ResourceFileResult WriteResourceToFile(int id, const wchar_t* type, const std::wstring& path) {
    // A null name gives the executable's own module, so resources are looked up there even when
    // this code runs inside another module.
    const HMODULE self = ::GetModuleHandleW(nullptr);
    if (self == nullptr) return ResourceFileResult::kNoModule;
    const HRSRC found = ::FindResourceW(self, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) return ResourceFileResult::kNotFound;
    const DWORD size = ::SizeofResource(self, found);
    // An empty resource is reported here, before any file is created.
    if (size == 0) return ResourceFileResult::kEmpty;
    const HGLOBAL loaded = ::LoadResource(self, found);
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (bytes == nullptr) return ResourceFileResult::kNotLoaded;
    try {
        // A CorvanError from creating or writing the file becomes kNotWritten, and so does a short
        // write.
        CFileStream file(CorvanFileCreate(path));
        if (file.Write(bytes, size) != static_cast<int32_t>(size)) return ResourceFileResult::kNotWritten;
    } catch (const CorvanError&) {
        return ResourceFileResult::kNotWritten;
    }
    return ResourceFileResult::kWritten;
}
