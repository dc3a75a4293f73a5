// Drives the custom-install page's folder rules and the pages' address rules
// with arbitrary text: the folder is typed by the user, the download address
// comes from a server, and both reach an administrator's shell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "pages/InstallChoice.h"
#include "pages/WebAddress.h"

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::wstring path;
    for (size_t i = 0; i + 1 < size; i += 2)
        path.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));

    if (HasPlainFolderNames(path)) {
        Require(path.find(L"\\..\\") == std::wstring::npos);
        Require(path.size() < 3 || path.compare(path.size() - 3, 3, L"\\..") != 0);
    }
    ContainsProductSubfolder(path);
    const std::wstring trimmed = WithoutTrailingBackslash(path);
    Require(path.compare(0, trimmed.size(), trimmed) == 0);
    Require(trimmed.empty() || trimmed.back() != L'\\' || (trimmed.size() == 3 && trimmed[1] == L':'));

    int64_t count = 0;
    std::memcpy(&count, data, size < sizeof(count) ? size : sizeof(count));
    const std::wstring sizeText = FormatSize(count);
    Require(!sizeText.empty() && sizeText.size() < 32 && sizeText.back() == L'B');

    if (IsWebAddress(bytes)) {
        Require(bytes.find(' ') == std::string_view::npos && bytes.find('\n') == std::string_view::npos);
    }
    const std::string address = AgreementAddress("127.0.0.7", 18080, bytes);
    Require(address.find_first_of(" &#\n", 0) == std::string::npos);
    Require(IsWebAddress(address));
    return 0;
}
