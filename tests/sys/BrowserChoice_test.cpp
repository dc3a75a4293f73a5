/*
 * Tests how the installer picks the browser that opens its welcome address, and the text helpers
 * that choice uses. Each row of the first test builds a whole BrowserFacts with Facts and the
 * process helpers, passes it to ChooseBrowserLaunch and checks the file, parameters, launch type,
 * browser count and names that come back. The rows show the order of the choice: the browser that
 * started the installer, then the one whose download folder holds it, then a running browser, then
 * the system's default handler. The other tests run QuotedArgument, IsBrowserName,
 * IsUsableLaunchPath and ProgramOfCommand over one table each.
 */
#include "sys/BrowserChoice.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A chosen program gets this address quoted as its parameters; the default handler gets it bare as
// the file, with no parameters.
constexpr wchar_t kUrl[] = L"http://127.0.0.7/welcome?_channel=abc";
constexpr wchar_t kDownloads[] = L"C:\\Users\\user\\Downloads\\TarvelSetup_abc.exe";
// The folder name marks a download made by a 360 browser, which Facts maps through its "360se6"
// install entry.
constexpr wchar_t k360SeDownloads[] = L"D:\\360安全浏览器下载\\TarvelSetup_abc.exe";
constexpr wchar_t kChromePath[] = L"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe";
// Start times are compared with this: a process that started at or after it is ignored, so helpers
// default to a minute before.
constexpr int64_t kInstallerWritten = 1700000000;
constexpr int64_t kBefore = kInstallerWritten - 60;

// Maps every non-ASCII character to '?' so that gtest can print both sides of each comparison.
std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

// A process that passes every filter of the choice: listed, not suspended and started before the
// installer was written.
BrowserProcess Running(const wchar_t* name, uint32_t id, int64_t start = kBefore) {
    BrowserProcess process;
    process.fileName = name;
    process.processId = id;
    process.listed = true;
    process.startKnown = true;
    process.startSeconds = start;
    return process;
}

BrowserProcess Suspended(const wchar_t* name, uint32_t id) {
    BrowserProcess process = Running(name, id);
    process.suspended = true;
    return process;
}

BrowserProcess Unlisted(const wchar_t* name, uint32_t id) {
    BrowserProcess process = Running(name, id);
    process.listed = false;
    return process;
}

// startKnown is false, so startSeconds (still kBefore) is not checked and the process is ignored.
BrowserProcess StartUnknown(const wchar_t* name, uint32_t id) {
    BrowserProcess process = Running(name, id);
    process.startKnown = false;
    return process;
}

// The machine every row shares: the files that exist, the registered
// browsers and the image paths of running processes.
BrowserFacts Facts(const std::wstring& launchPath, const std::wstring& ownPath, const std::wstring& defaultBrowser,
                   std::vector<BrowserProcess> processes, bool listed = true) {
    BrowserFacts facts;
    facts.url = kUrl;
    facts.launchPath = launchPath;
    facts.ownPath = ownPath;
    facts.defaultBrowser = defaultBrowser;
    facts.installerWrittenSeconds = kInstallerWritten;
    facts.processesListed = listed;
    facts.processes = std::move(processes);
    // Only this one path exists, so a launcher cut to it is used and any other cut launcher is
    // passed over.
    facts.isFile = [](const std::wstring& path) {
        static const std::set<std::wstring> files = {L"C:\\Browsers\\chrome.exe"};
        return files.count(path) != 0;
    };
    // "360se6" has no trailing backslash and "360Chrome" has one: both must yield one backslash
    // before the executable, e.g. "C:\360\se6" + "360se.exe".
    facts.installFolder = [](const std::wstring& entry) {
        static const std::map<std::wstring, std::wstring> folders = {{L"360se6", L"C:\\360\\se6"},
                                                                     {L"360Chrome", L"C:\\360\\chrome\\"}};
        const auto found = folders.find(entry);
        return found == folders.end() ? std::wstring() : found->second;
    };
    // Ids 1, 12 and 20 have readable image paths; any other id, such as 40 or 50, answers empty.
    facts.imagePath = [](uint32_t id) {
        static const std::map<uint32_t, std::wstring> paths = {
            {1, L"C:\\360\\chrome\\360chrome.exe"}, {12, L"C:\\Firefox\\firefox.exe"}, {20, L"C:\\QQ\\QQBrowser.exe"}};
        const auto found = paths.find(id);
        return found == paths.end() ? std::wstring() : found->second;
    };
    return facts;
}

TEST(BrowserChoice, ChoosesTheBrowserTheUserWorksWith) {
    const std::wstring url = kUrl;
    const std::wstring edge = L"microsoft-edge:" + url;
    // A program gets the address as one quoted argument.
    const std::wstring quoted = L"\"" + url + L"\"";
    struct Case {
        const char* what;
        BrowserFacts facts;
        std::wstring file;
        std::wstring parameters;
        int32_t type;
        int32_t count;
        std::wstring names;
    };
    // Rows run from the launching browser down to the default handler. In the QQBrowser row the
    // default browser is not running, so the smallest name wins: "QQBrowser.exe" sorts before
    // "firefox.exe" because 'Q' is below 'f', giving id 20's image path. The two firefox processes
    // are named once, and names each end with a blank. With chrome as the default, its path comes
    // from defaultBrowser, as id 40 has no image path. Liebao with no image path is still counted
    // though the default handler is used.
    const Case cases[] = {
        {"started from Chrome: Chrome, nothing counted",
         Facts(kChromePath, kDownloads, L"", {Running(L"firefox.exe", 12)}), kChromePath, quoted,
         kLaunchLaunchingBrowser, 0, L""},
        {"arguments after the launcher's .exe are cut when the file exists",
         Facts(L"C:\\Browsers\\chrome.exe --flag", kDownloads, L"", {}), L"C:\\Browsers\\chrome.exe", quoted,
         kLaunchLaunchingBrowser, 0, L""},
        {"a cut launcher that names no file is passed over", Facts(L"C:\\Gone\\chrome.exe --flag", kDownloads, L"", {}),
         url, L"", kLaunchDefaultHandler, 0, L""},
        {"started from the legacy Edge broker: its protocol",
         Facts(L"C:\\Windows\\System32\\browser_broker.exe", kDownloads, L"", {}), edge, L"", kLaunchLaunchingBrowser,
         0, L""},
        {"started from Explorer in the 360 download folder",
         Facts(L"C:\\Windows\\explorer.exe", k360SeDownloads, L"", {}), L"C:\\360\\se6\\360se.exe", quoted,
         kLaunchDownloadingBrowser, 0, L""},
        {"an install folder with its backslash gets no second one",
         Facts(L"", L"E:\\360极速浏览器下载\\TarvelSetup.exe", L"", {}), L"C:\\360\\chrome\\360chrome.exe", quoted,
         kLaunchDownloadingBrowser, 0, L""},
        {"a download folder whose browser is not registered falls through",
         Facts(L"", L"E:\\搜狗高速下载\\TarvelSetup.exe", L"", {Running(L"firefox.exe", 12)}),
         L"C:\\Firefox\\firefox.exe", quoted, kLaunchRunningBrowser, 1, L"firefox.exe "},
        {"the default browser among those running, all counted in process order",
         Facts(L"C:\\Windows\\explorer.exe", kDownloads, kChromePath,
               {Running(L"chrome.exe", 40), Running(L"firefox.exe", 12)}),
         kChromePath, quoted, kLaunchRunningBrowser, 2, L"firefox.exe chrome.exe "},
        {"a browser started after the installer was written is ignored",
         Facts(L"", kDownloads, kChromePath, {Running(L"chrome.exe", 40, kInstallerWritten)}), url, L"",
         kLaunchDefaultHandler, 0, L""},
        {"suspended, unlisted and timeless processes are ignored",
         Facts(L"", kDownloads, kChromePath,
               {Suspended(L"chrome.exe", 40), Unlisted(L"chrome.exe", 44), StartUnknown(L"chrome.exe", 48)}),
         url, L"", kLaunchDefaultHandler, 0, L""},
        {"without the default browser running, the smallest name's first process",
         Facts(L"", kDownloads, kChromePath,
               {Running(L"firefox.exe", 12), Running(L"QQBrowser.exe", 20), Running(L"firefox.exe", 8)}),
         L"C:\\QQ\\QQBrowser.exe", quoted, kLaunchRunningBrowser, 2, L"firefox.exe QQBrowser.exe "},
        {"legacy Edge running while its launcher is the default",
         Facts(L"", kDownloads, L"C:\\Windows\\System32\\LaunchWinApp.exe", {Running(L"MicrosoftEdge.exe", 30)}), edge,
         L"", kLaunchRunningBrowser, 1, L"MicrosoftEdge.exe "},
        {"360chrome counts as itself, then a second one as chrome",
         Facts(L"", kDownloads, L"", {Running(L"360chrome.exe", 1), Running(L"360chrome.exe", 2)}),
         L"C:\\360\\chrome\\360chrome.exe", quoted, kLaunchRunningBrowser, 2, L"360chrome.exe chrome.exe "},
        {"each known executable is counted once",
         Facts(L"", kDownloads, L"",
               {Running(L"360chrome.exe", 1), Running(L"chrome.exe", 2), Running(L"360chrome.exe", 3)}),
         L"C:\\360\\chrome\\360chrome.exe", quoted, kLaunchRunningBrowser, 2, L"360chrome.exe chrome.exe "},
        {"a running browser whose image path cannot be read leaves the default handler",
         Facts(L"", kDownloads, L"", {Running(L"liebao.exe", 50)}), url, L"", kLaunchDefaultHandler, 1, L"liebao.exe "},
        {"a failed process snapshot leaves the default handler",
         Facts(L"", kDownloads, kChromePath, {Running(L"chrome.exe", 40)}, false), url, L"", kLaunchDefaultHandler, 0,
         L""},
        {"nothing running, nothing matched", Facts(L"", kDownloads, L"", {}), url, L"", kLaunchDefaultHandler, 0, L""},
    };
    // Each field is checked on its own so a failing row names every field that differs.
    for (const Case& c : cases) {
        const BrowserLaunch launch = ChooseBrowserLaunch(c.facts);
        EXPECT_EQ(Narrow(launch.file), Narrow(c.file)) << c.what;
        EXPECT_EQ(Narrow(launch.parameters), Narrow(c.parameters)) << c.what;
        EXPECT_EQ(launch.type, c.type) << c.what;
        EXPECT_EQ(launch.browserCount, c.count) << c.what;
        EXPECT_EQ(Narrow(launch.browserNames), Narrow(c.names)) << c.what;
    }
}

// What CommandLineToArgvW reads back as the same single argument.
TEST(BrowserChoice, QuotedArgumentSurvivesBlanksQuotesAndBackslashes) {
    struct Case {
        const wchar_t* text;
        const wchar_t* quoted;
    };
    // Backslashes are doubled only before a quote or the closing quote: "a\b" keeps its one
    // backslash, "ends\" gets two before the quote, and each embedded quote is escaped so
    // "--switch" stays inside the argument.
    const Case cases[] = {
        {L"http://h/a b", L"\"http://h/a b\""},
        {L"http://h/?x=\" --switch \"", L"\"http://h/?x=\\\" --switch \\\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"ends\\", L"\"ends\\\\\""},
        {L"a\\b", L"\"a\\b\""},
        {L"", L"\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Narrow(QuotedArgument(c.text)), Narrow(c.quoted)) << Narrow(c.text);
    }
}

TEST(BrowserChoice, NamesPathsAndCommands) {
    EXPECT_TRUE(IsBrowserName(L"C:\\x\\360chrome.exe"));
    EXPECT_TRUE(IsBrowserName(L"ChromeCore.exe"));
    EXPECT_TRUE(IsBrowserName(L"MicrosoftEdge.exe"));
    EXPECT_FALSE(IsBrowserName(L"browser_broker.exe"));
    EXPECT_FALSE(IsBrowserName(L"LaunchWinApp.exe"));
    EXPECT_FALSE(IsBrowserName(L"Chrome.exe"));  // case-sensitive
    EXPECT_FALSE(IsBrowserName(L""));

    struct PathCase {
        const wchar_t* path;
        bool usable;
        const wchar_t* after;
    };
    // Only a path that ends exactly in lower-case ".exe" is usable without the file check. A
    // longer path is cut after its first ".exe" and is usable only when isFile knows the cut path:
    // "C:\a.exe.d\chrome" is cut to "C:\a.exe" yet rejected, and the cut is still left in path.
    const PathCase paths[] = {
        {L"C:\\Missing\\chrome.exe", true, L"C:\\Missing\\chrome.exe"},  // an .exe is taken as it stands
        {L"C:\\Browsers\\chrome.exe\" --flag", true, L"C:\\Browsers\\chrome.exe"},
        {L"C:\\Browsers\\chrome.EXE", false, L"C:\\Browsers\\chrome.EXE"},
        {L"C:\\a.exe.d\\chrome", false, L"C:\\a.exe"},
        {L"C:\\dotless\\name", false, L"C:\\dotless\\name"},
    };
    // Replaces the machine's file check, so only the cut Chrome launcher exists.
    const auto isFile = [](const std::wstring& path) { return path == L"C:\\Browsers\\chrome.exe"; };
    for (const PathCase& c : paths) {
        std::wstring path = c.path;
        EXPECT_EQ(IsUsableLaunchPath(path, isFile), c.usable) << Narrow(c.path);
        EXPECT_EQ(Narrow(path), Narrow(c.after));
    }

    struct CommandCase {
        const wchar_t* command;
        const wchar_t* program;
    };
    // A quoted program runs to its closing quote, keeping inner double blanks, or to the end when
    // never closed; an unquoted one runs from the first non-blank to the next blank; a command of
    // blanks gives an empty program.
    const CommandCase commands[] = {
        {L"\"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe\" --single-argument %1", kChromePath},
        {L"\"C:\\Program Files\\Two  Blanks\\firefox.exe\" -osint -url \"%1\"",
         L"C:\\Program Files\\Two  Blanks\\firefox.exe"},
        {L"  C:\\Leading\\browser.exe %1", L"C:\\Leading\\browser.exe"},
        {L"C:\\PROGRA~1\\INTERN~1\\iexplore.exe -nohome", L"C:\\PROGRA~1\\INTERN~1\\iexplore.exe"},
        {L"\"C:\\Quoted\\browser.exe\"", L"C:\\Quoted\\browser.exe"},
        {L"\"C:\\Never closed\\browser.exe", L"C:\\Never closed\\browser.exe"},
        {L"  ", L""},
    };
    for (const CommandCase& c : commands)
        EXPECT_EQ(Narrow(ProgramOfCommand(c.command)), Narrow(c.program)) << Narrow(c.command);
}

}  // namespace
