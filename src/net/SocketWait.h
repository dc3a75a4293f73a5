// Socket waits that a stop request can end: a connect and the wait for
// something to read are done in slices of net::kWaitSliceMs, and the stop
// request is looked at between them. So a thread that is stopped while its
// peer stays silent (or never completes the connection) leaves within a slice
// instead of at the end of a time-out.
#pragma once

#include <winsock2.h>

#include <cstdint>

class CStopRequest;

enum class WaitOutcome { kReady, kFailed, kTimedOut, kStopped };

// Connects socket to target without blocking, for at most timeoutMs, and
// leaves the socket blocking again. kFailed when the peer refused or the
// socket could not be switched; stop may be null.
WaitOutcome ConnectWatching(SOCKET socket, const sockaddr_in& target, uint32_t timeoutMs, const CStopRequest* stop);

// Until the socket has something to read: data, its end or an error.
// timeoutMs below 0 waits without limit (but still for a stop); stop may be null.
WaitOutcome AwaitReadable(SOCKET socket, int32_t timeoutMs, const CStopRequest* stop);
