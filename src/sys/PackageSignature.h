// Whether a package carries an Authenticode signature that the system's trust
// provider verifies and whose signer is the one the endpoint profile names.
//
// The trust provider's own verdict is not enough: Wine accepts a signature
// whose root no store trusts, so the signing certificate, taken from the
// provider's state, is compared with the pinned one as well. wintrust.dll and
// crypt32.dll are loaded from the system folder at the first check and kept;
// the file is read through the caller's handle, which keeps it as the caller
// verified it.
//
// Threading: any thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct SignerPin {
    // The signer's whole certificate (DER); when empty, its subject's common name.
    std::vector<uint8_t> certificate;
    std::wstring commonName;
};

// The signer the endpoint profile names.
SignerPin ProfileSignerPin();

// True when the file behind the handle (at path, which the trust provider
// only names in its messages) has a signature the system verifies, without
// revocation look-ups, made by the pinned signer.
bool IsSignedByPinnedSigner(HANDLE file, const std::wstring& path, const SignerPin& pin);
