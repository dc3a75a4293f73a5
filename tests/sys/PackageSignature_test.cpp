#include "sys/PackageSignature.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "sys/FileUtil.h"
#include "sys/PackageFolder.h"
#include "sys/Win32Handle.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::wstring Signed(const wchar_t* name) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return GetDirectoryPart(self) + L"signed\\" + name;
}

// One byte of the program's code changed after it was signed.
std::wstring ChangedAfterSigning(const ScratchFolder& scratch) {
    const std::wstring path = scratch.Path(L"changed.exe");
    if (!::CopyFileW(Signed(L"right.exe").c_str(), path.c_str(), FALSE)) return {};
    const FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    constexpr LONG kInCode = 0x600;
    char byte = 0;
    DWORD done = 0;
    ::SetFilePointer(file.Get(), kInCode, nullptr, FILE_BEGIN);
    ::ReadFile(file.Get(), &byte, 1, &done, nullptr);
    byte = static_cast<char>(byte ^ 0x5A);
    ::SetFilePointer(file.Get(), kInCode, nullptr, FILE_BEGIN);
    return ::WriteFile(file.Get(), &byte, 1, &done, nullptr) && done == 1 ? path : std::wstring();
}

bool Check(const std::wstring& path, const SignerPin& pin) {
    const FileHandle held(OpenHeldPackage(path));
    return held && IsSignedByPinnedSigner(held.Get(), path, pin);
}

// The trust provider of this Wine accepts the other signer too (its root is
// the same, and Wine trusts any root): only the pinned certificate tells them
// apart.
TEST(PackageSignature, OnlyAnUnchangedProgramOfThePinnedSignerPasses) {
    ScratchFolder scratch;
    const std::wstring changed = ChangedAfterSigning(scratch);
    ASSERT_FALSE(changed.empty());
    const SignerPin pin = ProfileSignerPin();
    ASSERT_FALSE(pin.certificate.empty());
    struct Case {
        const char* what;
        std::wstring path;
        bool passes;
    };
    const Case cases[] = {
        {"signed by the pinned signer", Signed(L"right.exe"), true},
        {"unsigned", Signed(L"unsigned.exe"), false},
        {"changed after signing", changed, false},
        {"signed by another signer under the same root", Signed(L"other.exe"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Check(c.path, pin), c.passes) << c.what;
    }
}

// Without a pinned certificate the signer's common name must be the
// profile's: the production profile names its publisher so.
TEST(PackageSignature, ASignerPinnedByNameIsTheSubjectsCommonName) {
    SignerPin byName;
    byName.commonName = L"Tarvel Test Signer";
    EXPECT_TRUE(Check(Signed(L"right.exe"), byName));
    EXPECT_FALSE(Check(Signed(L"other.exe"), byName));
    byName.commonName = L"Tarvel Test";
    EXPECT_FALSE(Check(Signed(L"right.exe"), byName));
    EXPECT_FALSE(IsSignedByPinnedSigner(nullptr, Signed(L"right.exe"), ProfileSignerPin()));
}

}  // namespace
