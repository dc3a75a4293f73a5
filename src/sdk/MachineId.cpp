/*
 * Derives a machine id from the registry's machine GUID or, when that cannot be read, the computer
 * name, prefixed with the salt and hashed; an empty string means neither source was available.
 */
#include "sdk/MachineId.h"

#include <windows.h>

#include "sys/Md5.h"
#include "sys/Win32Handle.h"

namespace {

constexpr wchar_t kCryptographyKey[] = L"SOFTWARE\\Microsoft\\Cryptography";
constexpr DWORD kMachineGuidBytes = 128;

std::string MachineGuid() {
    HKEY key = nullptr;
    // KEY_WOW64_64KEY reads the 64-bit registry view, so a 32-bit installer sees the same GUID as
    // 64-bit code.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCryptographyKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return {};
    RegKey owned(key);
    char value[kMachineGuidBytes] = {};
    // Asking for one byte less than the buffer keeps a zero at its end, so the string built below
    // stops even when the stored value has no terminator.
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    if (::RegQueryValueExA(key, "MachineGuid", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return std::string(value);
}

std::string ComputerName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    // On success size holds the characters written, without the terminator.
    return ::GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

}  // namespace

std::string MachineDigest(const std::string& salt) {
    std::string source = MachineGuid();
    if (source.empty()) source = ComputerName();
    if (source.empty()) return {};
    // The program's own MD5, not the system's: the cryptographic provider
    // loaded three DLLs into the installer on its first event, before the
    // window opened.
    const std::string text = salt + source;
    return Md5OfBytes(text.data(), static_cast<std::ptrdiff_t>(text.size()));
}
