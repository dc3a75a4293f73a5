#include "sys/FirstPaintMark.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ScratchFolder.h"

namespace {

constexpr wchar_t kVariable[] = L"TARVEL_FIRST_PAINT_FILE";

std::string ReadAll(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The benchmark compares the line with the clock of a script on this machine,
// and a program that paints again must not move the moment.
TEST(FirstPaintMark, AppendsTheFirstMomentOnlyAsUnixMicroseconds) {
    ScratchFolder scratch;
    const std::wstring file = scratch.Path(L"paint.txt");
    {
        std::ofstream earlier(std::filesystem::path(file), std::ios::binary);
        earlier << "1\n";
    }
    ::SetEnvironmentVariableW(kVariable, file.c_str());
    CFirstPaintMark mark;
    ::SetEnvironmentVariableW(kVariable, nullptr);
    const long long before = static_cast<long long>(std::time(nullptr));
    mark.Mark();
    mark.Mark();

    std::istringstream lines(ReadAll(file));
    long long first = 0, marked = 0, extra = 0;
    ASSERT_TRUE(lines >> first >> marked);
    EXPECT_FALSE(lines >> extra);
    EXPECT_EQ(first, 1);
    EXPECT_GE(marked / 1000000, before - 1);
    EXPECT_LE(marked / 1000000, before + 5);
}

}  // namespace
