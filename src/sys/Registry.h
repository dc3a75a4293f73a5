// Registry reads as the installer's design sees them: a 32-bit process on
// 64-bit Windows, whose plain opens land in the 32-bit view. This executable
// is 64-bit, so every open names its view: kView32 where nothing else is
// asked for, KEY_WOW64_64KEY only where a lookup wants the native view.
// A 32-bit setup program writes its uninstall entry in the 32-bit view.
#pragma once

#include <windows.h>

#include <string>

#include "sys/Win32Handle.h"

inline constexpr REGSAM kView32 = KEY_WOW64_32KEY;

// The opened key, or an empty owner when it does not open. access must name
// the view.
RegKey OpenRegistryKey(HKEY root, const std::wstring& path, REGSAM access);

// The text of a value read into a zeroed buffer of chars wide characters of
// which at most chars - 1 are filled, so the text always ends inside it; a
// missing value or one that does not fit gives an empty text.
std::wstring QueryRegistryText(HKEY key, const wchar_t* name, DWORD chars);
