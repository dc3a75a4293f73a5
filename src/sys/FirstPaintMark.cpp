/*
 * Records, once per object, the wall-clock moment of a first paint: the constructor reads the
 * target path from an environment variable, and the first Mark() appends that time to the file as
 * a decimal line of microseconds since 1970. Open or write failures are silent.
 */
#include "sys/FirstPaintMark.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "sys/Win32Handle.h"

namespace {

constexpr wchar_t kPathVariable[] = L"TARVEL_FIRST_PAINT_FILE";
// FILETIME counts 100-nanosecond ticks, so ten make a microsecond.
constexpr int64_t kTicksPerMicrosecond = 10;
constexpr int64_t kUnixEpochInTicks = 116444736000000000;

std::wstring EnvironmentValue(const wchar_t* name) {
    const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    const DWORD written = ::GetEnvironmentVariableW(name, value.data(), needed);
    // A value that grew between the two reads leaves written at or above needed; it is dropped
    // rather than cut. For "a.txt", needed is 6 and written is 5.
    if (written == 0 || written >= needed) return {};
    value.resize(written);
    return value;
}

int64_t UnixMicroseconds(const FILETIME& time) {
    const int64_t ticks = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (ticks - kUnixEpochInTicks) / kTicksPerMicrosecond;
}

}  // namespace

CFirstPaintMark::CFirstPaintMark() : path_(EnvironmentValue(kPathVariable)) {}

void CFirstPaintMark::Mark() {
    if (path_.empty()) return;
    // Read first: the time the file work takes is not the program's.
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    // Emptying path_ before opening keeps later calls from writing, even when this open fails.
    const std::wstring path = std::move(path_);
    path_.clear();
    // With append-only access each write lands at the end, and OPEN_ALWAYS creates the file if it
    // is missing.
    FileHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(UnixMicroseconds(now)));
    if (length <= 0) return;
    DWORD written = 0;
    ::WriteFile(file.Get(), line, static_cast<DWORD>(length), &written, nullptr);
}
