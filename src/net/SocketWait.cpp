#include "net/SocketWait.h"

#include <windows.h>

#include <algorithm>

#include "net/NetConstants.h"
#include "sys/StopRequest.h"

namespace {

enum class Direction { kRead, kConnect };

bool Stopped(const CStopRequest* stop) { return stop != nullptr && stop->IsSet(); }

bool SetBlocking(SOCKET socket, bool blocking) {
    u_long nonBlocking = blocking ? 0 : 1;
    return ::ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

// One select of at most sliceMs: 1 something happened, 0 nothing yet, -1
// the select failed. A connect that failed shows in the exception set, one
// that succeeded as writable; the socket's error tells them apart.
int SelectOnce(SOCKET socket, Direction direction, uint32_t sliceMs) {
    fd_set wanted;
    fd_set failed;
    FD_ZERO(&wanted);
    FD_ZERO(&failed);
    FD_SET(socket, &wanted);
    FD_SET(socket, &failed);
    timeval timeout{static_cast<long>(sliceMs / 1000), static_cast<long>(sliceMs % 1000) * 1000};
    fd_set* readable = direction == Direction::kRead ? &wanted : nullptr;
    fd_set* writable = direction == Direction::kConnect ? &wanted : nullptr;
    const int ready = ::select(0, readable, writable, &failed, &timeout);
    if (ready == SOCKET_ERROR) return ::WSAGetLastError() == WSAEINTR ? 0 : -1;
    return ready == 0 ? 0 : 1;
}

// timeoutMs below 0: no limit.
WaitOutcome AwaitSocket(SOCKET socket, Direction direction, int64_t timeoutMs, const CStopRequest* stop) {
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        if (Stopped(stop)) return WaitOutcome::kStopped;
        uint32_t slice = net::kWaitSliceMs;
        if (timeoutMs >= 0) {
            const int64_t left = timeoutMs - static_cast<int64_t>(::GetTickCount64() - start);
            if (left <= 0) return WaitOutcome::kTimedOut;
            slice = static_cast<uint32_t>(std::min<int64_t>(left, slice));
        }
        const int ready = SelectOnce(socket, direction, slice);
        if (ready > 0) return WaitOutcome::kReady;
        if (ready < 0) return WaitOutcome::kFailed;
    }
}

WaitOutcome AwaitConnected(SOCKET socket, uint32_t timeoutMs, const CStopRequest* stop) {
    const WaitOutcome outcome = AwaitSocket(socket, Direction::kConnect, timeoutMs, stop);
    if (outcome != WaitOutcome::kReady) return outcome;
    int error = 0;
    int errorLength = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &errorLength) != 0)
        return WaitOutcome::kFailed;
    // A peer that accepted and at once dropped the connection was reached:
    // as after a blocking connect, the first send or receive reports the drop.
    const bool reached = error == 0 || error == WSAECONNRESET || error == WSAECONNABORTED;
    return reached ? WaitOutcome::kReady : WaitOutcome::kFailed;
}

// Bytes already waiting make the socket readable without a select: during a
// bulk download they nearly always are, and under Wine each select is a round
// trip to the wineserver while this question is answered in the process.
bool HasBytesWaiting(SOCKET socket) {
    u_long waiting = 0;
    return ::ioctlsocket(socket, FIONREAD, &waiting) == 0 && waiting > 0;
}

}  // namespace

WaitOutcome ConnectWatching(SOCKET socket, const sockaddr_in& target, uint32_t timeoutMs, const CStopRequest* stop) {
    if (Stopped(stop)) return WaitOutcome::kStopped;
    if (!SetBlocking(socket, false)) return WaitOutcome::kFailed;
    WaitOutcome outcome = WaitOutcome::kReady;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) == SOCKET_ERROR) {
        outcome =
            ::WSAGetLastError() == WSAEWOULDBLOCK ? AwaitConnected(socket, timeoutMs, stop) : WaitOutcome::kFailed;
    }
    if (!SetBlocking(socket, true) && outcome == WaitOutcome::kReady) return WaitOutcome::kFailed;
    return outcome;
}

WaitOutcome AwaitReadable(SOCKET socket, int32_t timeoutMs, const CStopRequest* stop) {
    if (Stopped(stop)) return WaitOutcome::kStopped;
    if (HasBytesWaiting(socket)) return WaitOutcome::kReady;
    return AwaitSocket(socket, Direction::kRead, timeoutMs, stop);
}
