#include "sys/ShellDispatch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sys/FileUtil.h"
#include "tests/support/ParentRecord.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Long enough for a program started beside the one waited for to have
// written its record too.
constexpr DWORD kNeverStartedWaitMs = 1500;

std::wstring ParentProbe(const ScratchFolder& scratch) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return PlaceParentProbe(scratch, GetDirectoryPart(self) + L"parent_probe.exe");
}

// A shell that gives the same answer whatever it is asked to open.
template <ShellRoute answer>
ShellRoute Answering(const std::wstring&, const std::wstring&, const std::wstring&, int) {
    return answer;
}

// A shell that keeps the caller waiting until the test lets it go.
HANDLE HungShellRelease() {
    static const KernelHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    return release.Get();
}

ShellRoute Hung(const std::wstring&, const std::wstring&, const std::wstring&, int) {
    ::WaitForSingleObject(HungShellRelease(), INFINITE);
    return ShellRoute::kOpened;
}

// Wine's explorer.exe /desktop serves the whole route, so what the elevated
// installer opens there is started by the shell's process, not by the
// installer.
TEST(ShellDispatch, TheShellStartsWhatAnElevatedCallerOpens) {
    const DWORD explorer = ExplorerProcessId();
    if (explorer == 0) GTEST_SKIP() << "no explorer.exe runs here";
    ASSERT_TRUE(IsProcessElevated()) << "Wine runs every program elevated";
    ScratchFolder scratch;
    const std::wstring probe = ParentProbe(scratch);
    ASSERT_FALSE(probe.empty());
    EXPECT_EQ(OpenThroughShellDispatch(probe, L"", scratch.Folder(), SW_HIDE), ShellRoute::kOpened);
    EXPECT_EQ(RecordedParent(probe), explorer);
    const std::wstring missing = scratch.Path(L"missing.exe");
    EXPECT_EQ(OpenThroughShellDispatch(missing, L"", L"", SW_HIDE), ShellRoute::kRefused);
}

// The caller opens the file itself only when no shell could be asked: never
// a second time after the shell opened it, never elevated after the shell
// refused it or kept it waiting past the bound.
TEST(ShellDispatch, TheCallerOpensTheFileOnlyWhereTheShellCannotBeReached) {
    if (!IsProcessElevated()) GTEST_SKIP() << "not elevated: the shell is never asked";
    struct Case {
        const char* name;
        ShellRouteFn route;
        bool opened;
        bool byCaller;
    };
    const Case cases[] = {
        {"unreachable", Answering<ShellRoute::kUnreachable>, true, true},
        {"refused", Answering<ShellRoute::kRefused>, false, false},
        {"opened", Answering<ShellRoute::kOpened>, true, false},
        {"hung", Hung, false, false},
    };
    constexpr DWORD kAnswerWaitMs = 200;
    // The bound with room for a loaded machine, far below a hung call's.
    constexpr ULONGLONG kMostWaitedMs = 3000;
    std::vector<std::unique_ptr<ScratchFolder>> folders;
    std::vector<std::wstring> probes;
    for (const Case& c : cases) {
        folders.push_back(std::make_unique<ScratchFolder>());
        probes.push_back(ParentProbe(*folders.back()));
        ASSERT_FALSE(probes.back().empty());
        const ULONGLONG asked = ::GetTickCount64();
        EXPECT_EQ(OpenUnelevated(probes.back(), L"", folders.back()->Folder(), SW_HIDE, c.route, kAnswerWaitMs),
                  c.opened)
            << c.name;
        EXPECT_LT(::GetTickCount64() - asked, kMostWaitedMs) << c.name;
    }
    ::SetEvent(HungShellRelease());
    // The caller's own start is waited for first: had the others started, they
    // would have written their records by then.
    for (size_t i = 0; i < probes.size(); ++i) {
        if (!cases[i].byCaller) continue;
        EXPECT_EQ(RecordedParent(probes[i]), ::GetCurrentProcessId()) << cases[i].name;
    }
    for (size_t i = 0; i < probes.size(); ++i) {
        if (cases[i].byCaller) continue;
        EXPECT_EQ(RecordedParent(probes[i], kNeverStartedWaitMs), 0u) << cases[i].name;
    }
}

}  // namespace
