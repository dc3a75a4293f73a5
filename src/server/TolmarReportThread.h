// The install-attribution report: one small multipart form posted to the
// vendor's attribution host after a successful installation, so that the
// installation is credited to the channel that distributed the installer.
// Fire-and-forget: nothing waits for it or reads its answer, and its failures
// reach no one.
//
// Threading: the thread takes the shared settings' lock to copy the channel
// and the logger's lock inside GetMid; everything else it reads is its own
// copy, taken by the constructor on the owner's thread. Cancel: the
// destructor sets the stop request, which ends the pause between attempts
// and the client's connect and reply waits within a slice, and waits for the
// thread; a stop counts after the attempt it cut short has failed.
#pragma once

#include <cstdint>
#include <string>

#include "EndpointConfig.h"
#include "net/MultipartForm.h"
#include "sys/CorvanBasedThread.h"

class ILoggerServer;
class IServerInfo;

inline constexpr wchar_t kTolmarUidLibraryName[] = L"TolmarUID.dll";

// What the report reads outside itself. DefaultTolmarReportEnvironment
// gives the installer's own; tests hand in theirs.
struct TolmarReportEnvironment {
    IServerInfo* serverInfo = nullptr;  // the product name
    ILoggerServer* logger = nullptr;    // the machine id
    std::wstring uidLibraryPath;        // full path of TolmarUID.dll
    std::string deviceIdentity;         // GetDeviceIdentity's text
    std::wstring productVersion;        // the installer's own
    std::string host = endpoints::kAttributionHost;
    uint16_t port = endpoints::kHttpPort;
};

// The process-wide services, the SDK folder's TolmarUID.dll, the device
// identity (computed now, when not yet) and the installer's product version.
// On the owner's thread: the identity is computed without a lock.
TolmarReportEnvironment DefaultTolmarReportEnvironment();

class CTolmarReportThread final : public CCorvanBasedThread {
public:
    // Starts the report at once.
    CTolmarReportThread();
    explicit CTolmarReportThread(TolmarReportEnvironment environment);
    // Stops an unfinished report; the thread has ended when it returns.
    ~CTolmarReportThread() override;

    // 0 when a reply that is JSON came back; 1 when the form could not be
    // built, every attempt failed, the reply was no JSON or the report was
    // stopped.
    uint32_t Run() override;

private:
    MultipartForm BuildForm() const;
    std::string ReadTolmarUid() const;
    std::string PostOnce(MultipartForm& form) const;

    TolmarReportEnvironment environment_;
};
