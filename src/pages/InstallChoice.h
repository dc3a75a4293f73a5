// The rules behind the custom-install page's folder and size texts. The folder
// typed or browsed there is handed, as administrator, to the product installer:
// these rules keep it a plain folder on a drive, in the product's own
// subfolder. Platform-free: no Windows header here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The maker's folder and the product folder, appended to a chosen folder.
inline constexpr wchar_t kProductSubfolder[] = L"Draymont\\Tarvel";

// CreateDirectoryW refuses longer folder paths without the \\?\ prefix.
inline constexpr std::size_t kMaxInstallFolderLength = 248;

// False for folder names that Windows would quietly turn into another place
// or into a device: "." and "..", names ending in a dot or a space, the
// reserved device names (CON, NUL, COM1, ..., also with an extension), and
// names holding control characters. The drive and the forbidden characters
// are IsValidFolderPath's concern; path is split at backslashes, and a drive
// ("C:") passes as a name.
bool HasPlainFolderNames(std::wstring_view path);

// True when the product's subfolder is in path as whole folder names
// (case-insensitive): D:\Draymont\Tarvel\Sub, not D:\Draymont\Tarvelo.
bool ContainsProductSubfolder(std::wstring_view path);

// path without trailing backslashes, the drive root's own excepted.
std::wstring WithoutTrailingBackslash(std::wstring_view path);

// "%.1f" of the byte count in B, KB, MB, GB or TB: each unit up to and
// including 1024 of it (1024 bytes is "1024.0 B", 1048576 "1024.0 KB").
// Negative counts show as 0.
std::wstring FormatSize(int64_t bytes);
