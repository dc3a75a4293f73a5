/*
 * Tests CLoggerServer against an in-process fake SDK, and tests the loader against the real
 * archive built with the tree. The fake core, record and data tables are made of lambdas that
 * capture nothing and reach the fixture's FakeSdk through g_sdk. Each committed record becomes one
 * transcript line, its parts joined with '|', and the tests compare these lines in order. The
 * fixture sets g_sdk before each test and clears it after, so the fake tables are only usable
 * while a fixture test runs. The QpxLoader tests extract Qpx.zip from the build tree, load the
 * real libraries, and check the machine id, the TolmarUID export and that an address is opened by
 * the shell.
 */
#include "report/LoggerServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <wincrypt.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "report/EventCatalogue.h"
#include "report/QpxApi.h"
#include "report/QpxLoader.h"
#include "sys/CorvanError.h"
#include "sys/FileStream.h"
#include "sys/FileUtil.h"
#include "sys/TextEncoding.h"
#include "sys/ZipExtract.h"
#include "tests/support/ParentRecord.h"
#include "tests/support/ScratchFolder.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// An in-process SDK that writes every call it receives into a transcript.
struct FakeSdk {
    // Guards calls, which ConcurrentClearSetSendSequencesDoNotMix fills from several threads at
    // once.
    std::mutex mutex;
    std::vector<std::string> calls;
    bool failCreate = false;
    int frees = 0;
    int creates = 0;
    int crashHooks = 0;
    // Returned by the fake qpxMid; setting it to nullptr checks that GetMid then answers empty.
    const char* mid = "0123456789abcdef0123456789abcdef";

    void Add(std::string call) {
        std::lock_guard<std::mutex> guard(mutex);
        calls.push_back(std::move(call));
    }
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> guard(mutex);
        // Hands back everything recorded so far and empties the transcript, so each check sees
        // only the calls made since the last Take.
        return std::exchange(calls, {});
    }
};
// Set by the fixture's SetUp and cleared by TearDown; the table lambdas capture nothing and reach
// the current FakeSdk only through this pointer.
FakeSdk* g_sdk = nullptr;

// The repository is drive R: under Wine.
std::wstring BuildTreePath(const std::string& relative) {
    // Keeps the part of the binary directory after the source directory prefix, so the binary
    // directory must lie under the source directory: source /src, binary /src/build and relative
    // /qpx/Qpx.zip give R:\build\qpx\Qpx.zip.
    std::string path = std::string(TARVEL_BINARY_DIR).substr(std::string(TARVEL_SOURCE_DIR).size()) + relative;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return L"R:" + Utf8ToWide(path);
}

struct FakeRecord {
    std::vector<std::string> lines;
};

std::unique_ptr<QpxCoreTable> FakeCore() {
    auto core = std::make_unique<QpxCoreTable>();
    // The table arrives with a handle already open, which is why constructing a logger leaves
    // creates at zero.
    core->handle = 7;
    core->qpxCreate = [](uint32_t* handle) {
        ++g_sdk->creates;
        *handle = 8;
        return 0;
    };
    core->qpxSetApplyKey = [](const char*, const char*) { return 0; };
    core->qpxSetAppInfo = [](const char*, int, int) { return 0; };
    core->qpxSetPubCertificate = [](const char*) { return 0; };
    core->qpxSetPriCcertificate = [](const char*) { return 0; };
    core->qpxSetHostInfo = [](const char*, int) { return 0; };
    core->qpxSetSensorUrl = [](const char*) { return 0; };
    core->qpxEnableCrashReport = [](QpxCrashCallback, void*) {
        ++g_sdk->crashHooks;
        return 0;
    };
    core->qpxFree = [](uint32_t) {
        ++g_sdk->frees;
        return 0;
    };
    return core;
}

std::unique_ptr<QpxRecordTable> FakeRecords() {
    auto table = std::make_unique<QpxRecordTable>();
    table->qpxCLTCreate = [](uint32_t, int type, void** record) {
        // With failCreate set no record exists, so nothing can be written or committed and the
        // caller must drop the event.
        if (g_sdk->failCreate) return 1;
        auto* fake = new FakeRecord;
        fake->lines.push_back("type " + std::to_string(type));
        *record = fake;
        return 0;
    };
    table->qpxCLTSensorWriteEvent = [](void* record, const char* name, int32_t) {
        static_cast<FakeRecord*>(record)->lines.push_back(std::string("event ") + name);
        return 0;
    };
    table->qpxCLTSensorWriteIntProperties = [](void* record, const char* key, int32_t value) {
        static_cast<FakeRecord*>(record)->lines.push_back(std::string("int ") + key + "=" + std::to_string(value));
        return 0;
    };
    table->qpxCLTSensorWriteBoolProperties = [](void* record, const char* key, uint8_t value) {
        static_cast<FakeRecord*>(record)->lines.push_back(std::string("bool ") + key + "=" + std::to_string(value));
        return 0;
    };
    table->qpxCLTSensorWriteStringProperties = [](void* record, const char* key, const char* value) {
        static_cast<FakeRecord*>(record)->lines.push_back(std::string("text ") + key + "=" + value);
        return 0;
    };
    table->qpxCLTWriteInt = [](void* record, int field, int32_t value) {
        static_cast<FakeRecord*>(record)->lines.push_back(std::to_string(field) + "=" + std::to_string(value));
        return 0;
    };
    table->qpxCLTWriteData = [](void* record, int field, const void* bytes, int32_t length) {
        static_cast<FakeRecord*>(record)->lines.push_back(std::to_string(field) + ":" +
                                                          std::string(static_cast<const char*>(bytes), length));
        return 0;
    };
    // Joins the record's lines into one transcript entry: the lines type 6 and event pSoftInstall
    // become type 6|event pSoftInstall.
    table->qpxCLTCommit = [](void* record) {
        std::string joined;
        for (const std::string& line : static_cast<FakeRecord*>(record)->lines)
            joined += (joined.empty() ? "" : "|") + line;
        g_sdk->Add(joined);
        return 0;
    };
    table->qpxCLTFree = [](void* record) {
        // Deletes the record that create allocated; commit has already copied its lines into the
        // transcript.
        delete static_cast<FakeRecord*>(record);
        return 0;
    };
    return table;
}

std::unique_ptr<QpxDataTable> FakeData() {
    auto table = std::make_unique<QpxDataTable>();
    table->qpxBuildHttpData = [](int, const void* bytes, int32_t length, int32_t* outLength, int, const char*) {
        // The copy is one byte longer and ends in '!', so a test can tell that the SDK's own
        // buffer came back whole, embedded zero bytes included; malloc pairs with the std::free in
        // qpxDataFree.
        auto* copy = static_cast<uint8_t*>(std::malloc(length + 1));
        std::memcpy(copy, bytes, length);
        copy[length] = '!';
        *outLength = length + 1;
        return copy;
    };
    table->qpxDataFree = [](void* buffer) {
        // data free in the transcript shows that BuildHttpData gave the buffer back to the SDK.
        g_sdk->Add("data free");
        std::free(buffer);
    };
    table->qpxMid = []() { return g_sdk->mid; };
    table->qpxOpenUrl = [](const char* url) {
        g_sdk->Add(std::string("open ") + url);
        return 0;
    };
    return table;
}

class LoggerServerTest : public ::testing::Test {
protected:
    void SetUp() override { g_sdk = &sdk_; }
    void TearDown() override { g_sdk = nullptr; }

    std::unique_ptr<CLoggerServer> Complete() {
        return std::make_unique<CLoggerServer>(L"Qpx.dll", FakeCore(), FakeRecords(), FakeData());
    }

    FakeSdk sdk_;
};

TEST_F(LoggerServerTest, EventCarriesIntsThenBoolsThenTextsEachByKeyWithFirstValueKept) {
    auto logger = Complete();
    logger->ClearProperties();
    logger->SetStringProperty("b_text", "second");
    logger->SetBoolProperty("z_bool", true);
    logger->SetIntProperty("m_int", 5);
    logger->SetStringProperty("a_text", "安装器");
    logger->SetIntProperty("B_int", -1);
    logger->SetBoolProperty("a_bool", false);
    logger->SetStringProperty("b_text", "ignored");
    logger->SetIntProperty("m_int", 6);
    EXPECT_TRUE(logger->SendEvent("pSoftInstall"));
    // Ints come first, then bools, then texts, each group sorted by key in byte order so B_int
    // precedes m_int; a repeated key keeps its first value, so m_int stays 5 and b_text stays
    // second.
    EXPECT_THAT(sdk_.Take(), ElementsAre("type 6|event pSoftInstall|int B_int=-1|int m_int=5|bool a_bool=0|bool "
                                         "z_bool=1|text a_text=安装器|text b_text=second"));
}

TEST_F(LoggerServerTest, SendingKeepsThePropertiesUntilTheyAreCleared) {
    auto logger = Complete();
    logger->ClearProperties();
    logger->SetIntProperty("n", 1);
    logger->SendEvent("first");
    logger->SetIntProperty("m", 2);
    logger->SendEvent("second");
    logger->ClearProperties();
    logger->SendEvent("third");
    // Sending does not clear: second still carries n beside m, and only ClearProperties empties
    // the set, so third carries nothing.
    EXPECT_THAT(sdk_.Take(),
                ElementsAre("type 6|event first|int n=1", "type 6|event second|int m=2|int n=1", "type 6|event third"));
}

TEST_F(LoggerServerTest, SequenceNumbersCombineSecondsWithAWrappingCounter) {
    struct Case {
        int64_t seconds;
        int32_t counter;
        int32_t expected;
    } cases[] = {
        {0, 0, 0},
        {1, 1, 101},
        {1765400000, 0, 540000000},
        {1765400000, 99, 540000099},
        {1765400000, 100, 540000000},
        {1765400000, 101, 540000001},
        {9999999, 99, 999999999},
    };
    // The cases fit seconds modulo ten million, times one hundred, plus the counter modulo one
    // hundred: 1765400000 leaves 5400000, times 100 is 540000000, and counter 101 adds 1 to give
    // 540000001.
    for (const Case& c : cases) {
        EXPECT_EQ(CLoggerServer::SequenceNumber(c.seconds, c.counter), c.expected) << c.seconds << " " << c.counter;
    }
}

TEST_F(LoggerServerTest, NumberedRecordsWriteTheirFieldsAndLeaveEmptyTextsOut) {
    ScratchFolder scratch;
    const std::wstring file = scratch.Path(L"dump.dmp");
    ASSERT_TRUE(CFileStream(CorvanFileCreate(file)).Write("x", 1) == 1);
    const std::string ansiFile = WideToAnsi(file);
    const std::string ansiFolder = WideToAnsi(scratch.Folder());
    const std::string missing = WideToAnsi(scratch.Path(L"missing.dmp"));

    auto logger = Complete();
    EXPECT_TRUE(logger->WriteStartRecord(1, "", "", ""));
    EXPECT_TRUE(logger->WriteClickRecord("0001", "0002", ""));
    EXPECT_TRUE(logger->WriteStateRecord(4, "0001", "0001", "TarvelSetup", "", {}));
    // The list holds an empty text, a missing file, the folder and the one-byte file; only the
    // existing file reaches field 55.
    EXPECT_TRUE(logger->WriteStateRecord(1, "0001", "0001", "", "", {"", missing, ansiFolder, ansiFile}));
    // Empty texts leave their fields out: the start record carries only 1=1, and the click record
    // carries only fields 10 and 11.
    EXPECT_THAT(sdk_.Take(),
                ElementsAre("type 1|1=1", "type 2|10:0001|11:0002", "type 4|50=4|51:0001|52:0001|53:TarvelSetup",
                            "type 4|50=1|51:0001|52:0001|55:" + ansiFile));
}

TEST_F(LoggerServerTest, AfterReleaseSdkEverythingIsDroppedAndTheHandleIsFreedOnce) {
    auto logger = Complete();
    EXPECT_TRUE(logger->SendEvent("vJoinPlan"));
    EXPECT_TRUE(logger->ReleaseSdk());
    // A second ReleaseSdk still answers true without freeing again, and destroying the logger
    // afterwards frees nothing more.
    EXPECT_TRUE(logger->ReleaseSdk());
    EXPECT_FALSE(logger->SendEvent("vSoftQuit"));
    EXPECT_FALSE(logger->WriteStateRecord(4, "0001", "0002", "", "", {}));
    EXPECT_THAT(sdk_.Take(), ElementsAre("type 6|event vJoinPlan"));
    EXPECT_EQ(sdk_.frees, 1);
    logger.reset();
    EXPECT_EQ(sdk_.frees, 1);
}

TEST_F(LoggerServerTest, TheHandleStillOpenAtTheEndIsFreed) {
    // Destroying a logger whose handle is still open frees that handle exactly once.
    Complete().reset();
    EXPECT_EQ(sdk_.frees, 1);
}

TEST_F(LoggerServerTest, ReinitializeOpensAReleasedHandleAgainAndAnswersFalse) {
    auto logger = Complete();
    // With the handle still open, Reinitialize creates nothing; after a release it creates one
    // handle and runs the crash hook, whose count of one shows construction did not, yet it still
    // answers false while sending works again.
    EXPECT_FALSE(logger->Reinitialize());
    EXPECT_EQ(sdk_.creates, 0);
    logger->ReleaseSdk();
    EXPECT_FALSE(logger->Reinitialize());
    EXPECT_EQ(sdk_.creates, 1);
    EXPECT_EQ(sdk_.crashHooks, 1) << "the whole initialisation runs again, the crash hook included";
    EXPECT_TRUE(logger->SendEvent("again"));
}

TEST_F(LoggerServerTest, AFailedRecordCreationDropsTheEvent) {
    auto logger = Complete();
    // A failing record creation stops both events and numbered records, and nothing reaches the
    // transcript.
    sdk_.failCreate = true;
    EXPECT_FALSE(logger->SendEvent("lost"));
    EXPECT_FALSE(logger->WriteClickRecord("0001", "0001", ""));
    EXPECT_THAT(sdk_.Take(), IsEmpty());
}

TEST_F(LoggerServerTest, DataServicesCopyWholeBuffersAndFreeThem) {
    auto logger = Complete();
    // The explicit length keeps the embedded zero, and the result must be the fake's whole buffer
    // with its '!'.
    EXPECT_EQ(logger->BuildHttpData(1, std::string("a\0b", 3)), std::string("a\0b!", 4));
    EXPECT_EQ(logger->DecryptData("x"), "");
    EXPECT_EQ(logger->GetMid(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(logger->GetMidEx(1), "");
    sdk_.mid = nullptr;
    EXPECT_EQ(logger->GetMid(), "");
    EXPECT_TRUE(logger->OpenUrl("http://127.0.0.7/x"));
    // An empty address is refused before the SDK sees it, so the transcript holds only the one
    // open.
    EXPECT_FALSE(logger->OpenUrl(""));
    EXPECT_THAT(sdk_.Take(), ElementsAre("data free", "open http://127.0.0.7/x"));
}

TEST_F(LoggerServerTest, RecordLessAndDegradedFormsDropEventsButKeepWhatTheyHave) {
    // Without a record table, events and records fail, but the data table still answers GetMid.
    CLoggerServer recordLess(L"Qpx.dll", FakeCore(), nullptr, FakeData());
    EXPECT_FALSE(recordLess.SendEvent("e"));
    EXPECT_FALSE(recordLess.WriteStartRecord(1, "", "", ""));
    EXPECT_EQ(recordLess.GetMid(), "0123456789abcdef0123456789abcdef");

    // With no tables at all, the property setters still accept input, while sends, records and
    // data calls fail or answer empty, Reinitialize answers false and ReleaseSdk answers true.
    CLoggerServer degraded(L"", nullptr, nullptr, nullptr);
    degraded.ClearProperties();
    degraded.SetStringProperty("k", "v");
    EXPECT_FALSE(degraded.SendEvent("e"));
    EXPECT_FALSE(degraded.WriteClickRecord("0001", "0001", ""));
    EXPECT_EQ(degraded.GetMid(), "");
    EXPECT_EQ(degraded.BuildHttpData(1, "x"), "");
    EXPECT_FALSE(degraded.OpenUrl("http://127.0.0.7/"));
    EXPECT_FALSE(degraded.Reinitialize());
    EXPECT_TRUE(degraded.ReleaseSdk());
    EXPECT_THAT(sdk_.Take(), IsEmpty());
}

// Threads that compose events at the same time each send exactly their own
// properties.
TEST_F(LoggerServerTest, ConcurrentClearSetSendSequencesDoNotMix) {
    auto logger = Complete();
    constexpr int kThreads = 4;
    constexpr int kEvents = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread repeats clear, set who, set i and send 200 times, with its own number in
        // both the event name and who.
        threads.emplace_back([&, t] {
            const std::string mine = "t" + std::to_string(t);
            for (int i = 0; i < kEvents; ++i) {
                logger->ClearProperties();
                logger->SetStringProperty("who", mine.c_str());
                logger->SetIntProperty("i", i);
                logger->SendEvent(mine.c_str());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<std::string> calls = sdk_.Take();
    ASSERT_EQ(calls.size(), static_cast<size_t>(kThreads * kEvents));
    std::vector<int> next(kThreads, 0);
    // For each thread, i must run in order from 0 to 199 and who must match the event's thread, so
    // no event carries another thread's properties.
    for (const std::string& call : calls) {
        // Index 14 is the digit after "type 6|event t", which holds while thread numbers stay
        // single digits.
        const int t = call[14] - '0';  // "type 6|event t<n>|..."
        const std::string mine = "t" + std::to_string(t);
        EXPECT_EQ(call, "type 6|event " + mine + "|int i=" + std::to_string(next[t]++) + "|text who=" + mine);
    }
}

// The machine id as the system's cryptographic provider computes it: the MD5
// of the SDK's salt and the machine's GUID. Ids already reported and stored
// were made that way.
std::string SystemMachineDigest() {
    HKEY key = nullptr;
    // KEY_WOW64_64KEY reads the 64-bit registry view whatever this process's bitness; any failure
    // returns an empty id, which then fails the comparison.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0, KEY_READ | KEY_WOW64_64KEY,
                        &key) != ERROR_SUCCESS)
        return {};
    char guid[128] = {};
    // One byte is held back so the value read always ends in a zero inside the buffer.
    DWORD size = sizeof guid - 1;
    const LSTATUS read = ::RegQueryValueExA(key, "MachineGuid", nullptr, nullptr, reinterpret_cast<BYTE*>(guid), &size);
    ::RegCloseKey(key);
    if (read != ERROR_SUCCESS) return {};
    const std::string text = std::string("qpx:") + guid;
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    BYTE digest[16] = {};
    DWORD length = sizeof digest;
    // Each step runs only if the one before it succeeded, and the handles below are released
    // whichever step failed.
    const bool hashed = ::CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) &&
                        ::CryptCreateHash(provider, CALG_MD5, 0, 0, &hash) &&
                        ::CryptHashData(hash, reinterpret_cast<const BYTE*>(text.data()), DWORD(text.size()), 0) &&
                        ::CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0);
    if (hash != 0) ::CryptDestroyHash(hash);
    if (provider != 0) ::CryptReleaseContext(provider, 0);
    if (!hashed) return {};
    std::string hex;
    // Each byte gives two lowercase hex digits, high nibble first, so the sixteen bytes make the
    // 32 characters compared with mid.
    for (const BYTE b : digest) {
        hex += "0123456789abcdef"[b >> 4];
        hex += "0123456789abcdef"[b & 0x0F];
    }
    return hex;
}

TEST(QpxLoader, AnExecutableWithoutTheArchiveGivesTheDegradedForm) {
    std::wstring path;
    try {
        // The test executable carries no archive resource, so loading must throw with this
        // message.
        LoadQpxLibrary(path);
        FAIL() << "loaded without a resource";
    } catch (const CorvanError& error) {
        EXPECT_STREQ(error.what(), "QPX not found resource");
    }
    // A default-constructed logger has no core table: sends fail and GetMid answers empty.
    CLoggerServer logger;
    EXPECT_FALSE(logger.HasCoreTable());
    EXPECT_FALSE(logger.SendEvent(catalogue::event::kSoftInstall));
    EXPECT_EQ(logger.GetMid(), "");
}

TEST(QpxLoader, UnpacksTheBuiltArchiveReplacingOldFilesAndLoadsTheSdk) {
    ScratchFolder scratch;
    const std::wstring folder = scratch.Folder();
    // A five-byte Qpx.dll is planted first; a size above five afterwards shows that extraction
    // replaced it.
    CFileStream(CorvanFileCreate(folder + L"Qpx.dll")).Write("stale", 5);
    ASSERT_EQ(ExtractZipArchive(BuildTreePath("/qpx/Qpx.zip"), folder, ZipExtractMode::kWhatCanBeWritten), 0);
    EXPECT_GT(QueryFileSize(folder + L"Qpx.dll"), 5u);
    EXPECT_GT(QueryFileSize(folder + L"TolmarUID.dll"), 0u);

    HMODULE sdk = ::LoadLibraryW((folder + L"Qpx.dll").c_str());
    ASSERT_NE(sdk, nullptr);
    EXPECT_NO_THROW(BuildQpxCoreTable(sdk));
    EXPECT_NO_THROW(BuildQpxRecordTable(sdk));
    auto data = BuildQpxDataTable(sdk);
    ASSERT_NE(data->qpxMid, nullptr);
    const std::string mid = data->qpxMid();
    EXPECT_EQ(mid, SystemMachineDigest());
    EXPECT_EQ(mid.size(), 32u);
    // qpxMidEx(1) must agree with qpxMid.
    EXPECT_EQ(mid, data->qpxMidEx(1));

    HMODULE tolmar = ::LoadLibraryW((folder + L"TolmarUID.dll").c_str());
    ASSERT_NE(tolmar, nullptr);
    auto getUid = reinterpret_cast<GetTolmarUIDFn>(reinterpret_cast<void*>(::GetProcAddress(tolmar, "GetTolmarUID")));
    ASSERT_NE(getUid, nullptr);
    // GetTolmarUID fills 32 characters plus a terminator, the nine-byte buffer gets the first
    // eight, and repeated calls give the same id, which differs from the machine id.
    char first[33] = {}, second[33] = {}, small[9] = {};
    getUid(first, 33);
    getUid(second, 33);
    getUid(small, 9);
    EXPECT_EQ(strlen(first), 32u);
    EXPECT_STREQ(first, second);
    EXPECT_EQ(std::string(small), std::string(first, 8));
    EXPECT_NE(std::string(first), mid);
    ::FreeLibrary(tolmar);
    ::FreeLibrary(sdk);
}

// The manual-download address goes to the SDK, which hands it to the shell's
// own ShellExecute as the installer does: what opens is started by the shell,
// not by the elevated installer that loaded the SDK. A program stands in for
// the address here, to show who started it.
TEST(QpxLoader, TheSdkHasTheShellOpenAnAddress) {
    // Without a running explorer.exe there is no shell process to compare the probe's parent with.
    const DWORD explorer = ExplorerProcessId();
    if (explorer == 0) GTEST_SKIP() << "no explorer.exe runs here";
    ScratchFolder scratch;
    ASSERT_EQ(ExtractZipArchive(BuildTreePath("/qpx/Qpx.zip"), scratch.Folder(), ZipExtractMode::kWhatCanBeWritten), 0);
    HMODULE sdk = ::LoadLibraryW(scratch.Path(L"Qpx.dll").c_str());
    ASSERT_NE(sdk, nullptr);
    auto data = BuildQpxDataTable(sdk);
    ASSERT_NE(data->qpxOpenUrl, nullptr);
    const std::wstring probe = PlaceParentProbe(scratch, BuildTreePath("/tests/sys/parent_probe.exe"));
    ASSERT_FALSE(probe.empty());
    EXPECT_EQ(data->qpxOpenUrl(WideToUtf8(probe).c_str()), 0);
    // RecordedParent reads back the parent process id the probe wrote down, which must be
    // explorer's.
    EXPECT_EQ(RecordedParent(probe), explorer);
    ::FreeLibrary(sdk);
}

}  // namespace
