#include "sys/StartupTimes.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ScratchFolder.h"

namespace {

constexpr wchar_t kVariable[] = L"TARVEL_FIRST_PAINT_FILE";
constexpr wchar_t kStepsVariable[] = L"TARVEL_STARTUP_STEPS_FILE";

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

// The benchmark adds the steps up against its own clock: each is a duration
// in milliseconds, the first from the process's creation, written once.
TEST(StartupSteps, WritesEachStepOnceAsMillisecondsAndName) {
    ScratchFolder scratch;
    const std::wstring file = scratch.Path(L"steps.txt");
    ::SetEnvironmentVariableW(kStepsVariable, file.c_str());
    CStartupSteps steps;
    ::SetEnvironmentVariableW(kStepsVariable, nullptr);
    ::Sleep(20);
    steps.Lap("a step");
    steps.Write();
    steps.Lap("too late");
    steps.Write();

    std::istringstream lines(ReadAll(file));
    std::string line;
    std::vector<std::pair<double, std::string>> read;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        double ms = -1;
        std::string name;
        fields >> ms >> std::ws;
        std::getline(fields, name);
        read.emplace_back(ms, name);
    }
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].second, "before the entry");
    EXPECT_GE(read[0].first, 0.0);
    EXPECT_EQ(read[1].second, "a step");
    EXPECT_GE(read[1].first, 15.0);
    EXPECT_LT(read[1].first, 60000.0);
}

}  // namespace
