/*
 * Table tests of the pure helpers behind the folder choice and the web addresses: which paths hold
 * only plain folder names, whether a path contains the product's two folders as whole names,
 * trailing backslash removal, size text, the agreement address and which addresses count as web
 * addresses.
 */
#include "pages/InstallChoice.h"

#include <gtest/gtest.h>

#include <string>

#include "pages/WebAddress.h"

namespace {

// Casts each wide character to char, exact only for ASCII; used just to label failures.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(InstallChoice, OnlyPlainFolderNamesPass) {
    struct Case {
        const wchar_t* path;
        bool plain;
    };
    // A component that merely contains dots, like "..b", passes, and so does "com10"; whole "." or
    // ".." components, trailing dots or spaces, device names in any case or with an extension, and
    // control characters fail.
    const Case cases[] = {
        {L"C:\\Program Files\\Demo", true},
        {L"C:\\", true},
        {L"C:", true},
        {L"D:\\com10\\console\\..b", true},
        // Windows would resolve these to another folder than the one shown.
        {L"C:\\Draymont\\Tarvel\\..\\..\\Windows", false},
        {L"C:\\a\\.\\b", false},
        {L"C:\\Tarvel.", false},
        {L"C:\\Tarvel ", false},
        // Devices, not folders.
        {L"C:\\CON", false},
        {L"C:\\x\\nul.txt", false},
        {L"C:\\Com1", false},
        {L"C:\\LPT9\\a", false},
        {L"C:\\a\tb", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasPlainFolderNames(c.path), c.plain) << Narrow(c.path);
    }
}

TEST(InstallChoice, ProductSubfolderCountsOnlyAsWholeFolderNames) {
    struct Case {
        const wchar_t* path;
        bool contains;
    };
    // The two names must follow each other in order and match whole folder names, in any case: a
    // longer name, a prefixed name or the reversed order fails.
    const Case cases[] = {
        {L"D:\\Draymont\\Tarvel", true},         {L"D:\\Draymont\\Tarvel\\Sub", true},
        {L"d:\\apps\\draymont\\TARVEL\\", true}, {L"D:\\Draymont\\Tarvelo", false},
        {L"D:\\XDraymont\\Tarvel", false},       {L"D:\\Draymont", false},
        {L"D:\\Tarvel\\Draymont", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContainsProductSubfolder(c.path), c.contains) << Narrow(c.path);
    }
    EXPECT_EQ(WithoutTrailingBackslash(L"D:\\Draymont\\Tarvel\\"), L"D:\\Draymont\\Tarvel");
    // A drive root keeps its backslash.
    EXPECT_EQ(WithoutTrailingBackslash(L"D:\\"), L"D:\\");
    EXPECT_EQ(WithoutTrailingBackslash(L"D:\\a"), L"D:\\a");
}

TEST(InstallChoice, SizesUseTheLargestUnitUpToAndIncluding1024OfIt) {
    struct Case {
        int64_t bytes;
        const wchar_t* text;
    };
    // 1024 of a unit stays in that unit and anything above moves up: 1536 / 1024 = 1.5 KB,
    // INT64_MAX / 2^40 is just under 2^23 = 8388608 TB, and a negative size reads as 0.0 B.
    const Case cases[] = {
        {0, L"0.0 B"},
        {1024, L"1024.0 B"},
        {1025, L"1.0 KB"},
        {1536, L"1.5 KB"},
        {1048576, L"1024.0 KB"},
        {1048577, L"1.0 MB"},
        {int64_t{5} << 30, L"5.0 GB"},
        {int64_t{1} << 40, L"1024.0 GB"},
        {int64_t{2} << 40, L"2.0 TB"},
        {INT64_MAX, L"8388608.0 TB"},
        {-1, L"0.0 B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
    }
}

TEST(WebAddress, AgreementAddressCarriesThePortOnlyWhenNotDefault) {
    // The port shows in the address only when it is not 80.
    EXPECT_EQ(AgreementAddress("127.0.0.7", 18080, "3f2a9c"), "http://127.0.0.7:18080/user-agreement?_mid=3f2a9c");
    EXPECT_EQ(AgreementAddress("www.tarvel.example", 80, "3f2a9c"),
              "http://www.tarvel.example/user-agreement?_mid=3f2a9c");
    // A machine id can never add a parameter or end the address.
    EXPECT_EQ(AgreementAddress("h", 80, "a b&c=#"), "http://h/user-agreement?_mid=a+b%26c%3D%23");
    EXPECT_EQ(AgreementAddress("h", 80, ""), "http://h/user-agreement?_mid=");
}

TEST(WebAddress, OnlyHttpAddressesMayReachTheBrowser) {
    struct Case {
        const char* url;
        bool web;
    };
    // The scheme matches in any case; an address needs a non-empty host and may hold no spaces or
    // control characters.
    const Case cases[] = {
        {"http://127.0.0.3:18080/application/install.exe", true},
        {"HTTPS://cdn.tarvel.example/x.exe?a=1", true},
        {"file:///C:/Windows/System32/calc.exe", false},
        {"C:\\Windows\\System32\\calc.exe", false},
        {"javascript:alert(1)", false},
        {"ms-settings:", false},
        {"http://", false},
        {"http:///path", false},
        {"http://a b/", false},
        {"http://a/\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWebAddress(c.url), c.web) << c.url;
    }
}

}  // namespace
