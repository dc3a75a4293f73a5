/*
 * Builds the install-attribution form and posts it to the attribution host on its own thread,
 * checking only that the reply parses as JSON. DefaultTolmarReportEnvironment gathers the inputs
 * on the caller's thread, and the constructor then starts the thread. Run calls BuildForm, which
 * loads the companion DLL for the uid. It then calls PostOnce up to kAttributionAttempts times,
 * pausing between attempts. Every failure, cancel included, ends in Run's catch with the result 1.
 */
#include "server/TolmarReportThread.h"

#include <windows.h>

#include <json/json.h>

#include <memory>
#include <utility>

#include "core/AppInfo.h"
#include "core/SharedSettings.h"
#include "net/TcpHttp.h"
#include "report/AppId.h"
#include "report/LoggerServer.h"
#include "report/QpxLoader.h"
#include "server/ServerConstants.h"
#include "server/ServerInfo.h"
#include "sys/CorvanError.h"
#include "sys/DeviceIdentity.h"
#include "sys/FileUtil.h"
#include "sys/Folders.h"
#include "sys/Md5.h"
#include "sys/SystemLibrary.h"
#include "sys/TextEncoding.h"

namespace {

// The companion DLL writes at most 32 characters and their terminator.
constexpr int kTolmarUidBytes = 33;

bool IsJson(const std::string& body) {
    Json::Value root;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    return reader->parse(body.data(), body.data() + body.size(), &root, nullptr);
}

}  // namespace

TolmarReportEnvironment DefaultTolmarReportEnvironment() {
    TolmarReportEnvironment environment;
    environment.serverInfo = GetServerInfo();
    environment.logger = GetLoggerServer();
    const std::wstring cacheFolder = GetProtectedCacheFolder();
    // Without a cache folder the path stays empty, ReadTolmarUid yields nothing and BuildForm
    // throws before any post.
    if (!cacheFolder.empty()) environment.uidLibraryPath = cacheFolder + kQpxFolderName + kTolmarUidLibraryName;
    environment.deviceIdentity = GetDeviceIdentity();
    // With no AppInfo the version stays empty and BuildForm falls back to the default version.
    if (IAppInfo* appInfo = GetAppInfo()) environment.productVersion = appInfo->GetProductVersion(L"");
    return environment;
}

CTolmarReportThread::CTolmarReportThread() : CTolmarReportThread(DefaultTolmarReportEnvironment()) {}

CTolmarReportThread::CTolmarReportThread(TolmarReportEnvironment environment) : environment_(std::move(environment)) {
    StartThread();
}

CTolmarReportThread::~CTolmarReportThread() { StopAndWait(); }

std::string CTolmarReportThread::ReadTolmarUid() const {
    const std::wstring& path = environment_.uidLibraryPath;
    if (path.empty() || !FileExists(path)) return {};
    // The library is freed when this handle leaves scope; the returned string is built from uid
    // before that happens.
    const ModuleHandle library(LoadLibraryAtPath(path));
    if (!library) return {};
    using GetTolmarUidFn = int(__cdecl*)(char*, int);
    const auto getUid =
        reinterpret_cast<GetTolmarUidFn>(reinterpret_cast<void*>(::GetProcAddress(library.Get(), "GetTolmarUID")));
    if (getUid == nullptr) return {};
    char uid[kTolmarUidBytes] = {};
    getUid(uid, kTolmarUidBytes);
    // Terminates the buffer even if the DLL filled all 33 bytes.
    uid[kTolmarUidBytes - 1] = '\0';
    return uid;
}

MultipartForm CTolmarReportThread::BuildForm() const {
    const std::string channel = GetSharedSettings().GetChannel();
    const std::string uid = ReadTolmarUid();
    const std::string appName = environment_.serverInfo ? environment_.serverInfo->GetAppName() : "";
    const std::string& identity = environment_.deviceIdentity;
    // An empty identity is still hashed, so cam is never left out of the form.
    const std::string cam = Md5OfBytes(identity.data(), static_cast<std::ptrdiff_t>(identity.size()));
    // Checked only after both values are read; either one missing ends the report in Run's catch
    // without a post.
    if (uid.empty() || appName.empty()) throw CorvanError("get uid or product_name failed");
    const std::string mid = environment_.logger ? environment_.logger->GetMid() : "";
    std::string version = WideToUtf8(environment_.productVersion);
    if (version.empty()) version = server::kAttributionDefaultVersion;

    MultipartForm form;
    form.AddField("app_version", version);
    form.AddField("product_name", appName);
    form.AddField("uid", uid);
    form.AddField("app_id", kAppId);
    form.AddField("cam", cam);
    form.AddField("mid", mid);
    form.AddField("url_channel", channel);
    return form;
}

std::string CTolmarReportThread::PostOnce(MultipartForm& form) const {
    try {
        CTCPHttp http(environment_.host, environment_.port);
        http.SetTimeouts(server::kAttributionTimeoutMs, server::kAttributionTimeoutMs);
        http.WatchStop(StopRequest());
        // Connect, timeout and stop errors all come back as an empty body, which Run counts as a
        // failed attempt.
        return http.PostForm(server::kAttributionPath, environment_.host, form);
    } catch (...) {
        return {};
    }
}

uint32_t CTolmarReportThread::Run() {
    try {
        MultipartForm form = BuildForm();
        std::string body;
        for (int32_t attempt = 0; attempt < server::kAttributionAttempts; ++attempt) {
            // A true result from the pause ends the report as cancelled before another post is
            // made.
            if (attempt != 0 && PauseUnlessStopped(server::kAttributionRetryPauseMs)) throw CorvanError("user cancel");
            body = PostOnce(form);
            if (!body.empty()) break;
            if (StopRequested()) throw CorvanError("user cancel");
        }
        // Also reached with an empty body when every attempt failed; the reply's content is not
        // otherwise used.
        if (!IsJson(body)) throw CorvanError("parse decrypt data error");
        return 0;
    } catch (...) {
        return 1;
    }
}
