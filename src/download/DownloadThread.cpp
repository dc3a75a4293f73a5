/*
 * Runs one worker's retry loop. Run connects, sends a ranged GET from next_ to last_, and reads
 * the reply into one buffer until the range is complete, the connection drops or a stop is seen.
 * The reply header is cut from the buffer's front once it is complete. Body bytes then advance
 * next_, and bytes before the range or past its end are removed before the buffer reaches the
 * owner. Each attempt asks from next_, so a dropped connection resumes where it ended. A stop
 * surfaces as a CorvanError from ThrowIfStopped and ends Run through its catch.
 */
#include "download/DownloadThread.h"

#include <winsock2.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "download/DownloadConstants.h"
#include "download/DownloadEvents.h"
#include "download/ParsedUrl.h"
#include "download/WorkerReply.h"
#include "net/NetConstants.h"
#include "report/EventCatalogue.h"
#include "sys/CorvanError.h"

namespace {

using namespace catalogue::value;

}  // namespace

CDownloadThread::CDownloadThread(const std::string& url, int32_t timeoutMs, int32_t attempts, int64_t next,
                                 int64_t last, ISegmentSink& owner, int32_t index, ILoggerServer* logger)
    : attempts_(attempts),
      next_(next),
      last_(last),
      first_(next),
      url_(url),
      owner_(owner),
      index_(index),
      logger_(logger) {
    // Host, port and path are kept as members so that a redirect can replace them for the later
    // attempts.
    const ParsedUrl parsed = ParseUrlOrReport(url_, logger_);
    host_ = parsed.host;
    port_ = parsed.port;
    path_ = parsed.path;
    ResolveWithFallback(host_, static_cast<uint16_t>(port_));
    SetTimeouts(timeoutMs, timeoutMs);
    WatchStop(StopRequest());
    // The buffer has to exist before StartThread, since Run fills it on the new thread.
    buffer_ = std::make_unique<char[]>(dl::kWorkerBufferBytes);
    StartThread();
}

CDownloadThread::~CDownloadThread() {
    // Set before the stop, so that Run's catch, which replaces only kWorking, leaves
    // kStopRequested in place rather than kFailed.
    state_ = kStopRequested;
    StopAndWait();
}

void CDownloadThread::ThrowIfStopped() const {
    if (StopRequested()) throw CorvanError("User cancel thread");
}

uint32_t CDownloadThread::Run() {
    PauseUnlessStopped(dl::kWorkerStartDelayMs);
    try {
        int32_t connectFailures = 0;
        for (int32_t attempt = 0; attempt < attempts_; ++attempt) {
            ThrowIfStopped();
            if (!TryConnect()) {
                // Failed connects use up attempts too, and a successful connect resets the run.
                // With a limit of 10, the eleventh failure in a row ends the worker at once.
                if (++connectFailures > dl::kWorkerMaxConnectFailures) {
                    ReportDownloadError(logger_, kDownloadThreadError, kConnectError);
                    throw CorvanError("connect failed");
                }
                PauseUnlessStopped(dl::kWorkerConnectRetryMs);
                continue;
            }
            connectFailures = 0;
            // The owner hears of the ended attempt even after a failure, with every body byte of
            // it already flushed.
            if (SendRequest() && ReceiveResponse()) state_ = kComplete;
            CloseConnection();
            owner_.OnAttemptEnded(index_);
            if (state_ == kComplete) return 0;
            PauseUnlessStopped(dl::kWorkerAttemptPauseMs);
        }
        ReportDownloadError(logger_, kDownloadThreadError, kRetriesExceeded);
        throw CorvanError("download failed");
    } catch (...) {
        int32_t working = kWorking;
        // Only a working state becomes kFailed; a stop already requested is kept.
        state_.compare_exchange_strong(working, kFailed);
        return static_cast<uint32_t>(-1);
    }
}

bool CDownloadThread::TryConnect() {
    try {
        Connect();
        return true;
    } catch (const CorvanError&) {
        // A stop is no connection failure and is not reported as one.
        ThrowIfStopped();
        return false;
    }
}

bool CDownloadThread::SendRequest() {
    // The range starts at next_, so a retry asks only for the bytes not yet received.
    const std::string request = BuildRangeRequest(RequestTarget(path_), host_, next_, last_);
    size_t sent = 0;
    while (sent < request.size()) {
        ThrowIfStopped();
        const int piece = static_cast<int>(std::min(dl::kRequestPieceBytes, request.size() - sent));
        const int result = ::send(Socket(), request.data() + sent, piece, 0);
        if (result <= 0) return false;
        sent += static_cast<size_t>(result);
    }
    return true;
}

bool CDownloadThread::ReceiveResponse() {
    buffered_ = 0;
    headerPending_ = true;
    skip_ = 0;
    // A header that crawls in byte by byte never trips the receive time-out.
    SetReplyDeadline(net::kReplyHeaderDeadlineMs);
    for (;;) {
        ThrowIfStopped();
        const size_t room = std::min(dl::kWorkerRecvBytes, dl::kWorkerBufferBytes - buffered_);
        const int received = ReceiveSome(buffer_.get() + buffered_, room);
        if (received <= 0) {
            // Bytes already taken must reach the file here, because next_ counts them and the next
            // attempt asks from there.
            if (!headerPending_) FlushBuffer();
            return false;
        }
        size_t fresh = static_cast<size_t>(received);
        buffered_ += fresh;
        if (headerPending_) {
            if (!TakeHeader()) return false;
            // Once the header is removed, every byte left in the buffer is body and counts as
            // fresh.
            fresh = buffered_;
        }
        TakeBody(fresh);
        KeepWithinSegment();
        if (buffered_ >= dl::kWorkerBufferBytes || next_ > last_) FlushBuffer();
        if (next_ > last_) return true;
    }
}

// False when this attempt ends here (a redirect, or a reply without our
// range). Afterwards the buffer holds only body bytes.
bool CDownloadThread::TakeHeader() {
    const ReplyHead head = InspectReplyHead(std::string_view(buffer_.get(), buffered_), next_);
    switch (head.kind) {
        case ReplyHead::Kind::kIncomplete:
            buffered_ = 0;
            return true;
        case ReplyHead::Kind::kRedirect:
            for (const std::string& location : head.locations)
                Retarget(location);
            return false;
        case ReplyHead::Kind::kRefused:
            buffered_ = 0;
            return false;
        case ReplyHead::Kind::kBody:
            break;
    }
    buffered_ -= head.bodyOffset;
    std::memmove(buffer_.get(), buffer_.get() + head.bodyOffset, buffered_);
    skip_ = head.skipBytes;
    headerPending_ = false;
    ClearReplyDeadline();
    return true;
}

// The fresh bytes are the last ones in the buffer; those still in front of
// the range are dropped, the rest advance the next offset.
void CDownloadThread::TakeBody(size_t fresh) {
    // With skip_ at 1000 and 600 fresh bytes, all 600 are dropped and 400 remain to skip. On the
    // next 600, 400 are dropped and next_ advances by 200.
    const size_t dropped = static_cast<size_t>(std::min<int64_t>(skip_, static_cast<int64_t>(fresh)));
    if (dropped > 0) {
        char* start = buffer_.get() + buffered_ - fresh;
        std::memmove(start, start + dropped, fresh - dropped);
        buffered_ -= dropped;
        skip_ -= static_cast<int64_t>(dropped);
    }
    next_ += static_cast<int64_t>(fresh - dropped);
}

void CDownloadThread::Retarget(const std::string& location) {
    const ParsedUrl parsed = ParseUrlOrReport(location, logger_);
    host_ = parsed.host;
    port_ = parsed.port;
    path_ = parsed.path;
    SetServer(host_, static_cast<uint16_t>(port_));
}

// A server that sends more than the range asked for must not write past the
// segment (or the file).
void CDownloadThread::KeepWithinSegment() {
    // next_ may stand at last_ + 1 when the range is done. With last_ at 99 and next_ at 110, the
    // last 11 buffered bytes go and next_ becomes 100.
    if (next_ <= last_ + 1) return;
    const int64_t excess = next_ - (last_ + 1);
    buffered_ -= static_cast<size_t>(std::min<int64_t>(excess, static_cast<int64_t>(buffered_)));
    next_ = last_ + 1;
}

void CDownloadThread::FlushBuffer() {
    if (buffered_ == 0) return;
    // The offset comes from written_ rather than next_, because next_ already counts the bytes
    // being flushed now.
    if (!owner_.WriteSegmentData(buffer_.get(), static_cast<uint32_t>(buffered_), index_, first_ + written_)) {
        ReportDownloadError(logger_, kDownloadThreadError, kWriteFileError);
        throw CorvanError(" write file failed");
    }
    written_ += static_cast<int64_t>(buffered_);
    buffered_ = 0;
}

void CDownloadThread::CloseConnection() { ::shutdown(Socket(), SD_BOTH); }
