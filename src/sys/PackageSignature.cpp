/*
 * Checks a package's Authenticode signature with WinVerifyTrust and then compares the first
 * signer's leaf certificate with a pin. The functions come by name from system copies of
 * wintrust.dll and crypt32.dll, held in one table for the whole process. IsSignedByPinnedSigner
 * makes one verify call that leaves a trust state behind, reads the signer chain from that state,
 * and then frees the state with a second call. A pin matches either by the signer's whole DER
 * certificate, byte for byte, or, when no certificate is pinned, by the subject's common name.
 */
#include "sys/PackageSignature.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstring>

#include "EndpointConfig.h"
#include "sys/SystemLibrary.h"
#include "sys/Win32Handle.h"

namespace {

using WinVerifyTrustFn = LONG(WINAPI*)(HWND, GUID*, LPVOID);
using ProviderDataFn = CRYPT_PROVIDER_DATA*(WINAPI*)(HANDLE);
using ProviderSignerFn = CRYPT_PROVIDER_SGNR*(WINAPI*)(CRYPT_PROVIDER_DATA*, DWORD, BOOL, DWORD);
using CertNameFn = DWORD(WINAPI*)(PCCERT_CONTEXT, DWORD, DWORD, void*, LPWSTR, DWORD);

// The name buffer's size in wide characters, the ending zero included: a name longer than 255
// characters is cut short, so it can never equal a longer expected name.
constexpr DWORD kNameChars = 256;

template <typename Function>
Function Export(HMODULE module, const char* name) {
    // A module that did not load gives null functions, which Usable (or the certName check) then
    // rejects.
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// Loaded once and kept for the process: with the modules unloaded after each
// check, a second check in one process was seen to hang under Wine.
struct TrustFunctions {
    TrustFunctions()
        : wintrust(LoadSystemLibrary(L"wintrust.dll")),
          crypt32(LoadSystemLibrary(L"crypt32.dll")),
          verify(Export<WinVerifyTrustFn>(wintrust.Get(), "WinVerifyTrust")),
          providerData(Export<ProviderDataFn>(wintrust.Get(), "WTHelperProvDataFromStateData")),
          providerSigner(Export<ProviderSignerFn>(wintrust.Get(), "WTHelperGetProvSignerFromChain")),
          certName(Export<CertNameFn>(crypt32.Get(), "CertGetNameStringW")) {}

    // certName is not required here: without it, CommonNameIs returns false, so only a pin holding
    // the whole certificate can match.
    bool Usable() const { return verify != nullptr && providerData != nullptr && providerSigner != nullptr; }

    ModuleHandle wintrust;
    ModuleHandle crypt32;
    WinVerifyTrustFn verify;
    ProviderDataFn providerData;
    ProviderSignerFn providerSigner;
    CertNameFn certName;
};

// A function-local static, so it is built on the first call, and the language makes that one-time
// build hold even when several threads call at once.
const TrustFunctions& Trust() {
    static const TrustFunctions functions;
    return functions;
}

bool CommonNameIs(PCCERT_CONTEXT certificate, const std::wstring& expected) {
    if (Trust().certName == nullptr || expected.empty()) return false;
    wchar_t text[kNameChars] = {};
    char oid[] = szOID_COMMON_NAME;
    // The result is ignored: the buffer starts zeroed, so a failed call leaves empty text, which
    // never equals the non-empty expected name.
    Trust().certName(certificate, CERT_NAME_ATTR_TYPE, 0, oid, text, kNameChars);
    return expected == text;
}

bool IsPinned(PCCERT_CONTEXT certificate, const SignerPin& pin) {
    if (certificate == nullptr) return false;
    if (pin.certificate.empty()) return CommonNameIs(certificate, pin.commonName);
    // The sizes are compared first, so memcmp never reads past either buffer.
    return certificate->cbCertEncoded == pin.certificate.size() &&
           std::memcmp(certificate->pbCertEncoded, pin.certificate.data(), pin.certificate.size()) == 0;
}

// The leaf of the first signer's chain, as the provider built it.
PCCERT_CONTEXT SigningCertificate(HANDLE state) {
    CRYPT_PROVIDER_DATA* provider = Trust().providerData(state);
    CRYPT_PROVIDER_SGNR* signer = provider != nullptr ? Trust().providerSigner(provider, 0, FALSE, 0) : nullptr;
    // A missing provider, signer or chain gives null, which IsPinned rejects.
    if (signer == nullptr || signer->csCertChain == 0 || signer->pasCertChain == nullptr) return nullptr;
    return signer->pasCertChain[0].pCert;
}

}  // namespace

SignerPin ProfileSignerPin() {
    SignerPin pin;
    pin.certificate.assign(endpoints::kSignerCertificate,
                           endpoints::kSignerCertificate + endpoints::kSignerCertificateSize);
    pin.commonName = endpoints::kSignerName;
    return pin;
}

bool IsSignedByPinnedSigner(HANDLE file, const std::wstring& path, const SignerPin& pin) {
    const TrustFunctions& trust = Trust();
    if (!trust.Usable() || file == nullptr) return false;
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = path.c_str();
    fileInfo.hFile = file;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    // VERIFY leaves the provider's state in hWVTStateData; the certificate read from it belongs to
    // that state, so IsPinned must run before the CLOSE call below frees it.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    // The elevated installer fetches nothing for the check.
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL | WTD_REVOCATION_CHECK_NONE;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE as the window tells WinVerifyTrust there is no interactive user.
    const HWND noWindow = static_cast<HWND>(INVALID_HANDLE_VALUE);
    const bool verified = trust.verify(noWindow, &action, &data) == ERROR_SUCCESS;
    const bool pinned = verified && IsPinned(SigningCertificate(data.hWVTStateData), pin);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    // The state is closed whether or not verification succeeded, since a failed verify may still
    // leave one.
    trust.verify(noWindow, &action, &data);
    return pinned;
}
