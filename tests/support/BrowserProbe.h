// What the stand-in browser (tests/core/BrowserProbe.cpp, built as
// tests/core/browser_probe.exe) was handed, read by the tests that place
// copies of it under a browser's file name.
#pragma once

#include <windows.h>

#include <string>

#include "sys/FileUtil.h"
#include "sys/Win32Handle.h"

// The command line the probe at path wrote once it is complete; empty when it
// never came. The probe is started by another process, so it is waited for.
inline std::wstring WaitForProbeArguments(const std::wstring& path) {
    constexpr DWORD kProbeTimeoutMs = 30000;
    const std::wstring written = path + L".args";
    const DWORD start = ::GetTickCount();
    while (!FileExists(written)) {
        if (::GetTickCount() - start > kProbeTimeoutMs) return {};
        ::Sleep(50);
    }
    const FileHandle file(
        ::CreateFileW(written.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    std::wstring text(static_cast<size_t>(QueryFileSize(written) / sizeof(wchar_t)), L'\0');
    DWORD read = 0;
    ::ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
    return text;
}
