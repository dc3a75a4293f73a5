/*
 * Tests the thread and process wrappers: two counting workers show the mutex keeps their
 * read-then-write steps apart, Run's return becomes the thread's exit code, a thread never started
 * ends without running, a failed thread creation throws from the constructor, and a stop cuts a
 * long pause short. Both thread classes call StopAndWait in their destructors, so leaving a scope
 * waits for the thread. A last test starts a command-line program hidden and reads its exit code.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

#include "sys/CorvanBasedProcess.h"
#include "sys/CorvanBasedThread.h"
#include "sys/CorvanError.h"
#include "sys/XMutex.h"

namespace {

class CountingThread : public CCorvanBasedThread {
public:
    CountingThread(CXMutex& mutex, int& counter, bool start) : mutex_(mutex), counter_(counter) {
        if (start) StartThread();
    }
    ~CountingThread() override { StopAndWait(); }
    // Reading, yielding with Sleep(0), then writing seen + 1 loses updates whenever the other
    // worker runs in between; only the lock keeps the total at 2 × 2000 = 4000.
    uint32_t Run() override {
        ran_ = true;
        for (int i = 0; i < kRounds; ++i) {
            CXMutexLock hold(mutex_);
            const int seen = counter_;
            ::Sleep(0);
            counter_ = seen + 1;
        }
        // Becomes the thread's exit code, which ExitCodeIsRunResult reads back.
        return 7;
    }
    static constexpr int kRounds = 2000;
    std::atomic<bool> ran_{false};

private:
    CXMutex& mutex_;
    int& counter_;
};

// Waits in its constructor until its thread runs, as an owner that needs
// the thread going before it returns; the thread then pauses long.
class WaitingThread : public CCorvanBasedThread {
public:
    explicit WaitingThread(size_t stackReserveBytes = 0) : CCorvanBasedThread(stackReserveBytes) {
        StartThread();
        // Spinning here means the constructor returns only once Run has begun.
        while (!started_)
            ::Sleep(5);
    }
    ~WaitingThread() override { StopAndWait(); }
    uint32_t Run() override {
        started_ = true;
        PauseUnlessStopped(kPauseMs);
        return 0;
    }
    static constexpr uint32_t kPauseMs = 30000;

private:
    std::atomic<bool> started_{false};
};

TEST(Threads, MutexSerialisesWorkers) {
    CXMutex mutex;
    int counter = 0;
    {
        CountingThread a(mutex, counter, true);
        CountingThread b(mutex, counter, true);
    }
    EXPECT_EQ(counter, 2 * CountingThread::kRounds);
}

TEST(Threads, ExitCodeIsRunResult) {
    CXMutex mutex;
    int counter = 0;
    CountingThread thread(mutex, counter, true);
    ASSERT_EQ(::WaitForSingleObject(thread.GetThreadHandle(), 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeThread(thread.GetThreadHandle(), &code);
    EXPECT_EQ(code, 7u);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Threads, NeverStartedThreadEndsWithoutRunning) {
    CXMutex mutex;
    int counter = 0;
    HANDLE copy = nullptr;
    {
        // Built with start false, so the handle exists but Run is never entered; the duplicate
        // stays open after the object is gone, so the exit code can still be read.
        CountingThread thread(mutex, counter, false);
        ::DuplicateHandle(::GetCurrentProcess(), thread.GetThreadHandle(), ::GetCurrentProcess(), &copy, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
        EXPECT_FALSE(thread.ran_);
    }
    DWORD code = 0;
    ::GetExitCodeThread(copy, &code);
    ::CloseHandle(copy);
    // The unstarted thread ends with 0xFFFFFFFF as its exit code, not Run's 7.
    EXPECT_EQ(code, 0xFFFFFFFFu);
    EXPECT_EQ(counter, 0);
}

TEST(Threads, AThreadTheSystemCannotCreateFailsItsConstructor) {
    // No address space holds a stack this large: CreateThread fails.
    const size_t unreservable = size_t{1} << 60;
    EXPECT_THROW(WaitingThread thread(unreservable), CorvanError);
}

TEST(Threads, AStopEndsALongPauseAtOnce) {
    auto thread = std::make_unique<WaitingThread>();
    const auto start = std::chrono::steady_clock::now();
    thread.reset();
    // PauseUnlessStopped would otherwise wait 30 seconds; ending within 500 ms shows the stop
    // wakes it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(Threads, ProcessRunsHiddenAndReportsItsExitCode) {
    CCorvanBasedProcess process(L"cmd.exe /c exit 3");
    ASSERT_TRUE(process.Start());
    // A second Start on an already started process still answers true.
    EXPECT_TRUE(process.Start());  // already started
    ASSERT_EQ(::WaitForSingleObject(process.GetProcessHandle(), 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeProcess(process.GetProcessHandle(), &code);
    EXPECT_EQ(code, 3u);

    CCorvanBasedProcess missing(L"Z:\\no\\such\\program.exe");
    EXPECT_FALSE(missing.Start());
}

}  // namespace
