/*
 * Wraps RegOpenKeyExW and RegQueryValueExW so that a failure gives an empty key or empty text,
 * never an error.
 */
#include "sys/Registry.h"

#include <vector>

RegKey OpenRegistryKey(HKEY root, const std::wstring& path, REGSAM access) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, access, &opened) != ERROR_SUCCESS) return RegKey();
    return RegKey(opened);
}

std::wstring QueryRegistryText(HKEY key, const wchar_t* name, DWORD chars) {
    std::vector<wchar_t> buffer(chars, L'\0');
    // One character is held back for the ending zero: with chars 260, at most 518 bytes are
    // written.
    DWORD bytes = (chars - 1) * sizeof(wchar_t);
    ::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    return buffer.data();
}
