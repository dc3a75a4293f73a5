/*
 * Checks folder paths, finds the product subfolder in a path, trims backslashes and formats byte
 * counts. Paths are split at backslashes with SplitAny, and names are compared with ASCII-only
 * case folding.
 */
#include "pages/InstallChoice.h"

#include <array>
#include <cstdio>
#include <iterator>
#include <vector>

#include "sys/TextOps.h"

namespace {

// Only A to Z are folded; every other character is compared exactly as it is.
wchar_t LowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, also as the stem of "NUL.txt".
bool IsDeviceName(std::wstring_view name) {
    // The stem is the text before the first dot, or the whole name when there is none: "nul.txt"
    // gives "nul".
    const std::wstring_view stem = name.substr(0, name.find(L'.'));
    static constexpr std::array<std::wstring_view, 4> kPlain = {L"con", L"prn", L"aux", L"nul"};
    for (std::wstring_view device : kPlain) {
        if (EqualsIgnoringCase(stem, device)) return true;
    }
    // Only one digit from 1 to 9 counts, so "COM0" and "COM10" are not device names.
    const bool numbered = stem.size() == 4 && stem[3] >= L'1' && stem[3] <= L'9';
    return numbered && (EqualsIgnoringCase(stem.substr(0, 3), L"com") || EqualsIgnoringCase(stem.substr(0, 3), L"lpt"));
}

bool IsPlainName(std::wstring_view name) {
    // "." and ".." end in a dot and are refused here, as are empty names.
    if (name.empty() || name.back() == L'.' || name.back() == L' ') return false;
    for (wchar_t c : name) {
        // Refuses the control characters below 0x20 and DEL.
        if (c < 0x20 || c == 0x7F) return false;
    }
    return !IsDeviceName(name);
}

}  // namespace

bool HasPlainFolderNames(std::wstring_view path) {
    for (const std::wstring& part : SplitAny(path, L"\\")) {
        if (!IsPlainName(part)) return false;
    }
    return true;
}

bool ContainsProductSubfolder(std::wstring_view path) {
    const std::vector<std::wstring> parts = SplitAny(path, L"\\");
    const std::vector<std::wstring> product = SplitAny(kProductSubfolder, L"\\");
    // Slides the product's parts along the path's parts; writing the bound as i + size <= count
    // avoids an unsigned underflow when the path is shorter than the product subfolder.
    for (size_t i = 0; i + product.size() <= parts.size(); ++i) {
        bool same = true;
        for (size_t j = 0; j < product.size() && same; ++j)
            same = EqualsIgnoringCase(parts[i + j], product[j]);
        if (same) return true;
    }
    return false;
}

std::wstring WithoutTrailingBackslash(std::wstring_view path) {
    size_t end = path.size();
    // Keeps the drive root's backslash: "D:\Apps\\" becomes "D:\Apps", while "C:\\" drops one
    // backslash to end at "C:\", because end is 3 and path[1] is a colon.
    while (end > 0 && path[end - 1] == L'\\' && !(end == 3 && path[1] == L':'))
        --end;
    return std::wstring(path.substr(0, end));
}

std::wstring FormatSize(int64_t bytes) {
    struct Unit {
        double size;
        const wchar_t* format;
    };
    static constexpr Unit kUnits[] = {{1.0, L"%.1f B"},
                                      {1024.0, L"%.1f KB"},
                                      {1048576.0, L"%.1f MB"},
                                      {1073741824.0, L"%.1f GB"},
                                      {1099511627776.0, L"%.1f TB"}};
    const double value = bytes > 0 ? static_cast<double>(bytes) : 0.0;
    size_t unit = 0;
    // Moves up a unit while the value is more than 1024 of the current one. For 1536 bytes, 1536 >
    // 1024 picks KB, which is not passed, giving "1.5 KB". Anything beyond TB stays in TB.
    while (unit + 1 < std::size(kUnits) && value > kUnits[unit].size * 1024.0)
        ++unit;
    wchar_t text[32];
    // The largest int64 count, 2^63 bytes, is 8388608.0 TB, so the text fits in 32 characters.
    std::swprintf(text, std::size(text), kUnits[unit].format, value / kUnits[unit].size);
    return text;
}
