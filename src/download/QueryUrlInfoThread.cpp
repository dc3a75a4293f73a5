/*
 * Works out where the package can be fetched from, its size and a local file name, on a worker
 * thread. Run first waits for the package-info source, probing connectivity while it is still
 * running, then sends HEAD requests to each of its URLs. If none of them gives a size, it tries
 * the CDN fallback URL once. QueryUrl follows redirects through HeadFollow, which makes one
 * HeadWithRetries call per hop. result_ collects the answers: the first file name and size found
 * stay, and later sources only add their final URLs. Any exception ends the whole query, and Run
 * still hands result_ to the owner.
 */
#include "download/QueryUrlInfoThread.h"

#include <winsock2.h>

#include <windows.h>

#include "download/DownloadConstants.h"
#include "download/DownloadEvents.h"
#include "download/UrlReply.h"
#include "net/NetConstants.h"
#include "net/SocketWait.h"
#include "net/TcpHttp.h"
#include "report/EventCatalogue.h"
#include "server/PkgInfo.h"
#include "sys/CorvanError.h"
#include "sys/SystemInfo.h"
#include "sys/TextEncoding.h"
#include "sys/TextOps.h"
#include "sys/Win32Handle.h"

namespace {

using namespace catalogue::value;

constexpr wchar_t kLastResortName[] = L"CorvanPkg.exe";

hostent* ResolveTwice(const std::string& host) {
    hostent* entry = ::gethostbyname(host.c_str());
    return entry ? entry : ::gethostbyname(host.c_str());
}

}  // namespace

QueryUrlInfoThread::QueryUrlInfoThread(IUrlInfoOwner& owner, const DownloadEnvironment& env)
    : owner_(owner), env_(env) {
    StartThread();
    // Polls until Run has set started_, so the constructor returns only once the thread body has
    // begun.
    while (!started_)
        ::Sleep(dl::kUrlThreadStartPollMs);
}

QueryUrlInfoThread::~QueryUrlInfoThread() { StopAndWait(); }

void QueryUrlInfoThread::ThrowIfStopped() const {
    // Run's catch-all catches this, so a stop ends the query without reaching the caller.
    if (StopRequested()) throw CorvanError("user query stop thread");
}

uint32_t QueryUrlInfoThread::Run() {
    started_ = true;
    try {
        if (!FromPackageInfo()) {
            ThrowIfStopped();
            // The fallback has no version code, so a made-up file name is built from an empty
            // version.
            if (!QueryUrl("", env_.cdnFallbackUrl))
                ReportDownloadError(env_.logger, kUrlInfoThreadError, kPackageInfoFailed);
        }
    } catch (...) {
        // Whatever happened, the owner learns it from the result.
    }
    // The owner gets result_ even after a stop or error, so it may hold some URLs or none.
    owner_.OnUrlInfo(result_);
    // Set after OnUrlInfo, so IsDone returning true means the owner has already been told.
    done_ = true;
    return 0;
}

bool QueryUrlInfoThread::FromPackageInfo() {
    IPkgInfo* info = env_.pkgInfo;
    if (info == nullptr) return false;
    const DWORD start = ::GetTickCount();
    while (info->GetStatus() == IPkgInfo::kRunning) {
        ThrowIfStopped();
        // Unsigned subtraction of tick counts stays correct when GetTickCount wraps around.
        if (::GetTickCount() - start >= env_.pkgInfoWaitMs) return false;
        // A round in which no probe host connects throws, which ends the run without trying the
        // CDN fallback.
        ProbeConnectivity();
        PauseUnlessStopped(dl::kProbePauseMs);
    }
    // A source that finished in any state other than done counts as unusable, and Run falls back
    // to the CDN.
    if (info->GetStatus() != IPkgInfo::kDone) return false;
    const char* version = info->GetVersionCode();
    const int32_t count = info->GetUrlCount();
    for (int32_t i = 0; i < count; ++i) {
        ThrowIfStopped();
        const char* url = info->GetUrl(i);
        // The result is not checked here, because each URL that yields a size adds itself to
        // result_.urls. A URL whose header cannot be read throws, and the remaining URLs are
        // skipped.
        QueryUrl(version ? version : "", url ? url : "");
    }
    return !result_.urls.empty();
}

void QueryUrlInfoThread::ProbeConnectivity() {
    // One reachable host is enough. An empty host list goes straight to the report and the throw.
    for (const std::string& host : env_.probeHosts) {
        ThrowIfStopped();
        if (ProbeHost(host)) return;
    }
    ReportDownloadError(env_.logger, kUrlInfoThreadError, kNetworkFailed);
    throw CorvanError("network connect error");
}

bool QueryUrlInfoThread::ProbeHost(const std::string& host) const {
    hostent* entry = ResolveTwice(host);
    // Only the first resolved address is tried.
    if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) return false;
    SocketHandle socket(::socket(AF_INET, SOCK_STREAM, 0));
    if (!socket) return false;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = ::htons(env_.probePort);
    target.sin_addr = *reinterpret_cast<const in_addr*>(entry->h_addr_list[0]);
    WaitOutcome outcome = ConnectWatching(socket.Get(), target, net::kConnectTimeoutMs, &StopRequest());
    // Only a failed connect is retried, once; other outcomes are not.
    if (outcome == WaitOutcome::kFailed)
        outcome = ConnectWatching(socket.Get(), target, net::kConnectTimeoutMs, &StopRequest());
    // A stop that ended the connect surfaces as a throw instead of a plain false.
    ThrowIfStopped();
    return outcome == WaitOutcome::kReady;
}

// url is taken by value because HeadFollow rewrites it to the final URL after redirects, and that
// final URL is what gets recorded.
bool QueryUrlInfoThread::QueryUrl(const std::string& version, std::string url) {
    if (url.empty()) return false;
    current_ = ParseUrlOrReport(url, env_.logger);
    const std::vector<std::string> lines = HeadFollow(url);
    if (lines.empty()) {
        ReportDownloadError(env_.logger, kUrlInfoThreadError, kHeaderFailed);
        throw CorvanError("http get url header information error");
    }
    // The name is taken from the headers first, then made up from the own executable's name and
    // the version, then the fixed name. A name already found is kept.
    if (result_.fileName.empty()) result_.fileName = SafePackageFileName(AnsiToWide(FileNameFromHeaders(lines)));
    if (result_.fileName.empty())
        result_.fileName = SafePackageFileName(MadeUpPackageName(OwnExecutableFileName(), Utf8ToWide(version)));
    if (result_.fileName.empty()) result_.fileName = kLastResortName;
    // Once a size is known, later URLs are recorded without looking at their own Content-Length.
    if (result_.size <= 0) result_.size = ContentLengthFromHeaders(lines);
    // A size above the package limit counts as unknown.
    if (result_.size > dl::kMaxPackageBytes) result_.size = 0;
    if (result_.size <= 0) {
        // Clearing the name lets the next source choose afresh. This URL is not recorded.
        result_.fileName.clear();
        return false;
    }
    result_.urls.push_back(url);
    return true;
}

std::vector<std::string> QueryUrlInfoThread::HeadFollow(std::string& url) {
    // This allows at most kMaxRedirects + 1 requests, the first one included.
    for (int32_t redirects = 0; redirects <= dl::kMaxRedirects; ++redirects) {
        current_ = ParseUrlOrReport(url, env_.logger);
        const ResponseHeader header = HeadWithRetries(current_);
        if (header.lines.empty() || header.status.empty()) return {};
        const int64_t status = ParseInt64(header.status);
        // Any status below 300 counts as the answer.
        if (status < 300) return header.lines;
        if (status >= 400) return {};
        const std::string target = RedirectTarget(header.lines, current_.host, current_.port);
        // A 3xx without a usable Location is taken as the answer, with its own header lines.
        if (target.empty()) return header.lines;
        // The caller's url is updated at each hop, so it ends as the final URL.
        url = target;
    }
    // A chain this long is taken for a loop.
    return {};
}

ResponseHeader QueryUrlInfoThread::HeadWithRetries(const ParsedUrl& target) {
    for (int32_t attempt = 0; attempt < dl::kHeadAttempts; ++attempt) {
        ThrowIfStopped();
        // Each attempt opens a new connection, since the HEAD request asks for Connection:close.
        CTCPHttp http(target.host, static_cast<uint16_t>(target.port));
        http.SetTimeouts(dl::kHeadTimeoutMs, dl::kHeadTimeoutMs);
        // Lets a stop abort a request that is blocked inside the client.
        http.WatchStop(StopRequest());
        try {
            ResponseHeader header = http.Head(target.path, target.host);
            if (!header.lines.empty()) return header;
        } catch (const CorvanError&) {
            // A stopped attempt is no failed one and is not reported.
            ThrowIfStopped();
        }
        // Only the last failure is reported, and there is no pause after it.
        if (attempt + 1 == dl::kHeadAttempts) {
            ReportDownloadError(env_.logger, kUrlInfoThreadError, kTooManyRetries);
        } else {
            PauseUnlessStopped(dl::kHeadRetryPauseMs);
        }
    }
    // An empty header makes HeadFollow return no lines, and QueryUrl then throws.
    return {};
}
