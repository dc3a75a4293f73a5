// Feeds arbitrary texts and process lists to the browser choice and checks
// what every choice must satisfy.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sys/BrowserChoice.h"

namespace {

// Two bytes per character; a zero character ends a field.
std::vector<std::wstring> Fields(const uint8_t* data, size_t size) {
    // Starts with one empty field and appends each two-byte little-endian unit; a zero unit starts
    // a new field, and an odd last byte is ignored.
    std::vector<std::wstring> fields(1);
    for (size_t i = 0; i + 1 < size; i += 2) {
        const wchar_t c = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    // Pads to at least five fields so indexes 0–4 are valid; fields from index 5 on become
    // processes.
    fields.resize(fields.size() < 5 ? 5 : fields.size());
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::wstring> fields = Fields(data, size);

    const std::wstring program = ProgramOfCommand(fields[0]);
    const size_t start = fields[0].find_first_not_of(L' ');
    // The program must not contain the character that ends it: a quote when the command starts,
    // after spaces, with a quote, and a space otherwise.
    const bool quoted = start != std::wstring::npos && fields[0][start] == L'"';
    if (program.find(quoted ? L'"' : L' ') != std::wstring::npos) __builtin_trap();
    std::wstring path = fields[1];
    // With a checker that accepts every file, the path may be shortened in place, but it must stay
    // usable and remain a prefix of the original field.
    if (!IsUsableLaunchPath(path, [](const std::wstring&) { return true; }) || fields[1].rfind(path, 0) != 0)
        __builtin_trap();

    BrowserFacts facts;
    facts.url = L"http://127.0.0.7/welcome";
    facts.launchPath = fields[1];
    facts.ownPath = fields[2];
    facts.defaultBrowser = fields[3];
    facts.installerWrittenSeconds = 1000;
    // A non-empty fifth field marks the processes as listed.
    facts.processesListed = !fields[4].empty();
    for (size_t i = 5; i < fields.size(); ++i) {
        BrowserProcess process;
        process.fileName = fields[i];
        // The index varies each process: every third is unlisted, every fifth is suspended, and
        // the start time grows with the name's length.
        process.processId = static_cast<uint32_t>(i % 7);
        process.listed = i % 3 != 0;
        process.suspended = i % 5 == 0;
        process.startKnown = true;
        process.startSeconds = static_cast<int64_t>(fields[i].size()) * 100;
        facts.processes.push_back(process);
    }
    // Fixed rules give varied answers: even-length names are files, entries longer than six
    // characters have a folder under C:\, and even ids have no image path.
    facts.isFile = [](const std::wstring& file) { return file.size() % 2 == 0; };
    facts.installFolder = [](const std::wstring& entry) { return entry.size() > 6 ? L"C:\\" + entry : L""; };
    facts.imagePath = [](uint32_t id) { return id % 2 == 0 ? std::wstring() : L"C:\\browser.exe"; };

    const BrowserLaunch launch = ChooseBrowserLaunch(facts);
    // The type must be in range and the file non-empty, and a default-handler launch must open the
    // url itself with no parameters.
    if (launch.type < kLaunchDefaultHandler || launch.type > kLaunchDownloadingBrowser) __builtin_trap();
    if (launch.file.empty()) __builtin_trap();
    if (launch.type == kLaunchDefaultHandler && (launch.file != facts.url || !launch.parameters.empty()))
        __builtin_trap();
    // browserNames must hold exactly browserCount spaces, and the count must lie between 0 and the
    // size of kKnownBrowserExecutables.
    size_t blanks = 0;
    for (wchar_t c : launch.browserNames)
        blanks += c == L' ';
    if (launch.browserCount < 0 || launch.browserCount > static_cast<int32_t>(kKnownBrowserExecutables.size()) ||
        blanks != static_cast<size_t>(launch.browserCount)) {
        __builtin_trap();
    }
    return 0;
}
