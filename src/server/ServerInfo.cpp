/*
 * Fetches the channel record from the gateway on a background thread and publishes it to the
 * CServerInfo that owns the thread. The CServerInfo constructor creates the thread, and the thread
 * starts at once. Run reads the channel, asks the gateway with retries and parses the reply into
 * Store; any exception ends in Fail instead. An empty channel stores an empty record without
 * asking the gateway. GetServerInfo builds one instance on its first call.
 */
#include "server/ServerInfo.h"

#include <utility>

#include "core/SharedSettings.h"
#include "server/ServerConstants.h"
#include "sys/CorvanError.h"

CReadServerInfoThread::CReadServerInfoThread(CServerInfo& target, GatewayTarget gateway)
    : target_(target), gateway_(std::move(gateway)) {
    StartThread();
}

CReadServerInfoThread::~CReadServerInfoThread() { StopAndWait(); }

std::string CReadServerInfoThread::AskGateway(const std::string& path) const {
    std::string reply;
    for (int32_t attempt = 0; attempt < server::kServerInfoAttempts; ++attempt) {
        // The pause's result is not checked here; a stop is acted on only after a query has come
        // back empty.
        if (attempt != 0) PauseUnlessStopped(server::kServerInfoRetryPauseMs);
        reply = QueryGateway(gateway_.host, gateway_.port, path, gateway_.host, StopRequest());
        // After kServerInfoAttempts empty replies, the empty string is returned and handed to the
        // parser.
        if (!reply.empty()) break;
        if (StopRequested()) throw CorvanError("user cancel");
    }
    return reply;
}

uint32_t CReadServerInfoThread::Run() {
    try {
        const std::string channel = GetSharedSettings().GetChannel();
        if (channel.empty()) {
            target_.Store(ChannelRecord{});
            return 0;
        }
        target_.Store(ParseServerInfoReply(AskGateway(BuildWelcomePath(channel))));
        return 0;
    } catch (...) {
        target_.Fail();
        return 1;
    }
}

CServerInfo::CServerInfo(GatewayTarget gateway) {
    // Made in the body, after status_, lock_ and record_ exist, because the thread may call Store
    // or Fail before this constructor returns.
    thread_ = std::make_unique<CReadServerInfoThread>(*this, std::move(gateway));
}

// Stops and joins the thread before record_ and lock_ are destroyed, so it never writes into a
// dead record.
CServerInfo::~CServerInfo() { thread_.reset(); }

void CServerInfo::Store(ChannelRecord record) {
    {
        CXMutexLock hold(lock_);
        record_ = std::move(record);
    }
    // Set after the record is written, so a reader that sees kDone sees the whole record.
    status_ = kDone;
}

IServerInfo* GetServerInfo() {
    // Built once under the language's thread-safe static initialisation; if construction throws
    // (for example "Can't create thread"), null is stored and every later call returns that null
    // without retrying.
    static std::unique_ptr<CServerInfo> instance = []() -> std::unique_ptr<CServerInfo> {
        try {
            return std::make_unique<CServerInfo>();
        } catch (...) {
            return nullptr;
        }
    }();
    return instance.get();
}
