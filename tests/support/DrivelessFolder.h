// A fresh folder that no drive letter covers, for a program started from
// somewhere unusual: under Wine a Unix folder outside the prefix's drives,
// reached as "\\?\unix\tmp\...". Removed with the copies made into it
// afterwards. The device namespace takes paths as they are: no "." or "/"
// here, and no trailing backslash on the folder.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "sys/TextOps.h"

class DrivelessFolder {
public:
    DrivelessFolder() : folder_(L"\\\\?\\unix\\tmp\\tarvel-nodrive-" + FormatInt64Wide(::GetCurrentProcessId())) {
        ::CreateDirectoryW(folder_.c_str(), nullptr);
    }
    ~DrivelessFolder() {
        for (const std::wstring& copy : copies_)
            ::DeleteFileW(copy.c_str());
        ::RemoveDirectoryW(folder_.c_str());
    }
    DrivelessFolder(const DrivelessFolder&) = delete;
    DrivelessFolder& operator=(const DrivelessFolder&) = delete;

    bool Exists() const {
        const DWORD attributes = ::GetFileAttributesW(folder_.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    // A copy of the file under this name in the folder; empty when it failed.
    std::wstring Copy(const std::wstring& from, const std::wstring& name) {
        const std::wstring to = folder_ + L"\\" + name;
        if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) return {};
        copies_.push_back(to);
        return to;
    }

private:
    std::wstring folder_;
    std::vector<std::wstring> copies_;
};
