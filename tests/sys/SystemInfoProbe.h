// What the system-information probe answers to "own", shared with its test.
#pragma once

inline constexpr wchar_t kOwnProbeFileName[] = L"Probe_U1234567.exe";
inline constexpr int kOwnFileOpened = 100;
inline constexpr int kOwnPathNotFull = 101;
inline constexpr int kOwnNameWrong = 102;
inline constexpr int kOwnFileUnopened = 103;
inline constexpr int kOwnTimesUnread = 104;
