/*
 * Takes the analytics SDK from the installer's own resources, loads it and prepares it for use.
 * LoadQpxLibrary writes the embedded archive to the cache folder, unpacks it into a subfolder and
 * loads the DLL by its full path. The three Build functions then resolve its exports into tables,
 * and InitialiseQpx must run after BuildQpxCoreTable because it calls through that table. Each
 * step throws CorvanError with a fixed message at its first failure, so the caller gets either a
 * complete result or an exception.
 */
#include "report/QpxLoader.h"

#include "EndpointConfig.h"
#include "report/AppId.h"
#include "report/QpxKeys.h"
#include "sys/CorvanError.h"
#include "sys/FileUtil.h"
#include "sys/Folders.h"
#include "sys/ResourceFile.h"
#include "sys/SystemLibrary.h"
#include "sys/ZipExtract.h"

namespace {

constexpr char kAppKey[] = "5E446D544CF424BA37AF33C584068711";
constexpr char kAppName[] = "win_installer";
// The SDK's qpxSetSensorUrl rejects a path that does not begin with '/', which would make
// InitialiseQpx throw.
constexpr char kSensorPath[] = "/sa?project=production";
constexpr int kMidVersion = 1;

template <typename Fn>
Fn ProcAddress(HMODULE library, const char* name) {
    // GetProcAddress returns the generic FARPROC; passing it through void* lets it be retyped to
    // whichever function type the caller names, and a missing export comes back null.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

template <typename Fn>
Fn RequiredProc(HMODULE library, const char* name, const char* failure) {
    // For exports the installer cannot do without: a missing one throws with the caller's message
    // instead of leaving a null entry.
    Fn fn = ProcAddress<Fn>(library, name);
    if (fn == nullptr) throw CorvanError(failure);
    return fn;
}

// Turns the resource writer's result into an error message, or null on success, so the caller can
// throw in one line.
const char* SaveFailure(ResourceFileResult result) {
    switch (result) {
        case ResourceFileResult::kWritten:
            return nullptr;
        case ResourceFileResult::kNoModule:
            return "Get module handle failed";
        case ResourceFileResult::kNotFound:
            return "QPX not found resource";
        case ResourceFileResult::kEmpty:
            return "QPX resource is empty";
        case ResourceFileResult::kNotLoaded:
            return "Load QPX resource failed";
        case ResourceFileResult::kNotWritten:
            // Falls out of the switch to share the final message, which also covers any value
            // outside the listed enumerators.
            break;
    }
    return "Save QPX resource failed";
}

}  // namespace

HMODULE LoadQpxLibrary(std::wstring& libraryPath) {
    const std::wstring cache = GetProtectedCacheFolder();
    // Without the cache folder an empty path fails to be written, where a
    // bare name would land in whatever the current folder is.
    const std::wstring archive = cache.empty() ? cache : cache + kQpxArchiveName;
    // A null message means the archive was written; any other result stops here, before a folder
    // is created.
    if (const char* failure = SaveFailure(WriteResourceToFile(kQpxResourceId, kQpxResourceType, archive)))
        throw CorvanError(failure);
    // kQpxFolderName ends in a backslash, so kQpxLibraryName can be appended to this folder
    // directly below.
    const std::wstring folder = cache + kQpxFolderName;
    // An existing folder is reused rather than created again; with an empty cache path the folder
    // would only be the relative "Qpx\", so that case throws too.
    if (cache.empty() || (!DirectoryExists(folder) && !CreateDirectoryPath(folder)))
        throw CorvanError("Create QPX cache path failed");
    // An entry that cannot be written is left out; loading tells what is missing.
    ExtractZipArchive(archive, folder, ZipExtractMode::kWhatCanBeWritten);
    const std::wstring path = folder + kQpxLibraryName;
    const HMODULE library = LoadLibraryAtPath(path);
    if (library == nullptr) throw CorvanError("Load QPX.dll failed");
    // The out-parameter is written only on success, so the caller's string is left untouched
    // whenever a step throws.
    libraryPath = path;
    return library;
}

// The first seven exports are required and throw when missing; the last six are looked up
// optionally and stay null when absent, so callers must test them before use, as InitialiseQpx
// does.
std::unique_ptr<QpxCoreTable> BuildQpxCoreTable(HMODULE library) {
    auto core = std::make_unique<QpxCoreTable>();
    core->qpxCreate = RequiredProc<QpxCreateFn>(library, "qpxCreate", "Get qpxCreate address failed");
    core->qpxSetApplyKey = RequiredProc<QpxSetApplyKeyFn>(library, "qpxSetApplyKey", "Get qpxSetAppKey address failed");
    core->qpxSetAppInfo = RequiredProc<QpxSetAppInfoFn>(library, "qpxSetAppInfo", "Get qpxSetAppInfo address failed");
    core->qpxSetPubCertificate = RequiredProc<QpxSetPubCertificateFn>(library, "qpxSetPubCertificate",
                                                                      "Get qpxSetPubCertificate address failed");
    core->qpxSetPriCcertificate = RequiredProc<QpxSetPriCcertificateFn>(library, "qpxSetPriCcertificate",
                                                                        "Get qpxSetPriCcertificate address failed");
    core->qpxSetHostInfo =
        RequiredProc<QpxSetHostInfoFn>(library, "qpxSetHostInfo", "Get qpxSetHostInfo address failed");
    core->qpxSetSensorUrl = RequiredProc<QpxSetSensorUrlFn>(library, "qpxSetSensorUrl", "Get qpxSetSensorUrl failed");
    core->qpxSetMidVersion = ProcAddress<QpxSetMidVersionFn>(library, "qpxSetMidVersion");
    core->qpxEnableSandbox = ProcAddress<QpxEnableSandboxFn>(library, "qpxEnableSandbox");
    core->qpxEnableCrashReport = ProcAddress<QpxEnableCrashReportFn>(library, "qpxEnableCrashReport");
    core->qpxFree = ProcAddress<QpxFreeFn>(library, "qpxFree");
    core->qpxSetNetProtocol = ProcAddress<QpxSetNetProtocolFn>(library, "qpxSetNetProtocol");
    core->qpxSetURLVersion = ProcAddress<QpxSetURLVersionFn>(library, "qpxSetURLVersion");
    return core;
}

// Every record export is required: a table with any missing entry is never returned.
std::unique_ptr<QpxRecordTable> BuildQpxRecordTable(HMODULE library) {
    auto table = std::make_unique<QpxRecordTable>();
    table->qpxCLTCreate = RequiredProc<QpxCLTCreateFn>(library, "qpxCLTCreate", "Get qpxCLTCreate address error");
    table->qpxCLTSensorWriteEvent = RequiredProc<QpxCLTSensorWriteEventFn>(library, "qpxCLTSensorWriteEvent",
                                                                           "Get qpxCLTSensorWriteEvent address error");
    table->qpxCLTSensorWriteIntProperties = RequiredProc<QpxCLTSensorWriteIntPropertiesFn>(
        library, "qpxCLTSensorWriteIntProperties", "Get qpxCLTSensorWriteIntProperties address error");
    table->qpxCLTSensorWriteBoolProperties = RequiredProc<QpxCLTSensorWriteBoolPropertiesFn>(
        library, "qpxCLTSensorWriteBoolProperties", "Get qpxCLTSensorWriteBoolProperties address error");
    table->qpxCLTSensorWriteStringProperties = RequiredProc<QpxCLTSensorWriteStringPropertiesFn>(
        library, "qpxCLTSensorWriteStringProperties", "Get qpxCLTSensorWriteStringProperties address error");
    table->qpxCLTWriteInt =
        RequiredProc<QpxCLTWriteIntFn>(library, "qpxCLTWriteInt", "Get qpxCLTWriteInt address error");
    table->qpxCLTWriteData =
        RequiredProc<QpxCLTWriteDataFn>(library, "qpxCLTWriteData", "Get qpxCLTWriteData address error");
    table->qpxCLTCommit = RequiredProc<QpxCLTCommitFn>(library, "qpxCLTCommit", "Get qpxCLTCommit address error");
    table->qpxCLTFree = RequiredProc<QpxCLTFreeFn>(library, "qpxCLTFree", "Get qpxCLTFree address error");
    return table;
}

// All data exports are optional; an entry stays null when the DLL lacks it.
std::unique_ptr<QpxDataTable> BuildQpxDataTable(HMODULE library) {
    auto table = std::make_unique<QpxDataTable>();
    table->qpxBuildHttpData = ProcAddress<QpxBuildHttpDataFn>(library, "qpxBuildHttpData");
    table->qpxDecryptData = ProcAddress<QpxDecryptDataFn>(library, "qpxDecryptData");
    table->qpxDataFree = ProcAddress<QpxDataFreeFn>(library, "qpxDataFree");
    table->qpxMid = ProcAddress<QpxMidFn>(library, "qpxMid");
    table->qpxMidEx = ProcAddress<QpxMidExFn>(library, "qpxMidEx");
    table->qpxOpenUrl = ProcAddress<QpxOpenUrlFn>(library, "qpxOpenUrl");
    return table;
}

// Runs the setup calls in order, starting with qpxCreate, which stores the handle in the table;
// each checked call throws on a non-zero result and leaves the later steps undone.
void InitialiseQpx(QpxCoreTable& core, QpxCrashCallback onCrash) {
    if (core.qpxCreate(&core.handle) != 0) throw CorvanError("create QPX handle failed");
    if (core.qpxSetApplyKey(kAppId, kAppKey) != 0) throw CorvanError("SetAppkey failed");
    if (core.qpxSetAppInfo(kAppName, 0, 0) != 0) throw CorvanError("SetAppInfo failed");
    if (core.qpxSetHostInfo(endpoints::kAnalyticsHost, endpoints::kHttpPort) != 0)
        throw CorvanError("SetHostInfo failed");
    if (core.qpxSetSensorUrl(kSensorPath) != 0) throw CorvanError("SetSensorUrl failed");
    // Optional exports are called only when BuildQpxCoreTable found them.
    if (core.qpxSetMidVersion != nullptr) core.qpxSetMidVersion(kMidVersion);
    core.qpxSetPubCertificate(kQpxPublicKey);
    core.qpxSetPriCcertificate(kQpxPrivateKey);
    // The table itself is the callback's context, so it must stay alive as long as the SDK can
    // report a crash.
    if (core.qpxEnableCrashReport != nullptr) core.qpxEnableCrashReport(onCrash, &core);
}
