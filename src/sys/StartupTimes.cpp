/*
 * Records start-up timings to files named by environment variables, read once at construction; an
 * empty path makes every later call return at once. Times are system-clock ticks of 100 ns since
 * 1601. CStartupSteps starts its first lap at the process's creation and stores differences. Write
 * and Mark each move the path out, so each appends only once.
 */
#include "sys/StartupTimes.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "sys/Win32Handle.h"

namespace {

constexpr wchar_t kPaintVariable[] = L"TARVEL_FIRST_PAINT_FILE";
constexpr wchar_t kStepsVariable[] = L"TARVEL_STARTUP_STEPS_FILE";
constexpr int64_t kTicksPerMicrosecond = 10;
constexpr int64_t kTicksPerMillisecond = 10000;
// Ticks from 1601 to 1970: subtracting them and dividing by ten gives microseconds since 1970.
constexpr int64_t kUnixEpochInTicks = 116444736000000000;

std::wstring EnvironmentValue(const wchar_t* name) {
    const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    const DWORD written = ::GetEnvironmentVariableW(name, value.data(), needed);
    // The first call counts the terminator and the second does not. A written count not below
    // needed means the variable grew between the calls.
    if (written == 0 || written >= needed) return {};
    value.resize(written);
    return value;
}

int64_t Ticks(const FILETIME& time) {
    return (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

int64_t NowTicks() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return Ticks(now);
}

int64_t ProcessCreationTicks() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    return Ticks(created);
}

void AppendToFile(const std::wstring& path, const std::string& text) {
    // Append access with OPEN_ALWAYS creates the file or adds to its end, and the sharing lets the
    // benchmark read it meanwhile.
    FileHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD written = 0;
    ::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

CFirstPaintMark::CFirstPaintMark() : path_(EnvironmentValue(kPaintVariable)) {}

void CFirstPaintMark::Mark() {
    if (path_.empty()) return;
    // Read first: the time the file work takes is not the program's.
    const int64_t now = NowTicks();
    // Moving and then clearing leaves path_ empty for certain, so a second Mark returns at once.
    const std::wstring path = std::move(path_);
    path_.clear();
    char line[32];
    const int length =
        std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>((now - kUnixEpochInTicks) / kTicksPerMicrosecond));
    if (length > 0) AppendToFile(path, std::string(line, static_cast<size_t>(length)));
}

CStartupSteps::CStartupSteps() : path_(EnvironmentValue(kStepsVariable)) {
    if (path_.empty()) return;
    last_ = ProcessCreationTicks();
    Lap("before the entry");
}

void CStartupSteps::Lap(const char* name) {
    if (path_.empty()) return;
    const int64_t now = NowTicks();
    // Only the pointer is kept, so name must stay valid until Write.
    steps_.push_back({name, now - last_});
    last_ = now;
}

void CStartupSteps::Write() {
    if (path_.empty()) return;
    const std::wstring path = std::move(path_);
    path_.clear();
    std::string text;
    for (const Step& step : steps_) {
        char line[128];
        // Ticks divided by 10000 give milliseconds with one decimal: 123456 ticks print as "12.3".
        const int length = std::snprintf(line, sizeof line, "%.1f %s\n",
                                         static_cast<double>(step.ticks) / kTicksPerMillisecond, step.name);
        // snprintf answers the untruncated length, so a long name is clamped to what the buffer
        // holds.
        if (length > 0) text.append(line, static_cast<size_t>(std::min<int>(length, sizeof line - 1)));
    }
    AppendToFile(path, text);
}
