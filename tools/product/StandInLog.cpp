/*
 * Builds one JSON object as a string and appends it as a line to the shared log. The constructor
 * opens the object and writes the program key first. Text, Number and TextList each add one key
 * through Key, and Text and TextList quote their values as escaped UTF-8. Append closes a copy of
 * the object and writes it, so the builder stays open.
 */
#include "StandInLog.h"

#include <winsock2.h>

#include <windows.h>

#include <cstdio>

#include "sys/Win32Handle.h"

namespace {

constexpr wchar_t kLogFolder[] = L"C:\\TarvelStandIn";
constexpr wchar_t kLogFile[] = L"C:\\TarvelStandIn\\log.jsonl";

std::string Utf8(const std::wstring& text) {
    // An empty string returns at once, since a zero-length conversion would fail rather than give
    // zero bytes.
    if (text.empty()) return {};
    int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes, nullptr, nullptr);
    return out;
}

std::string Quoted(const std::wstring& text) {
    std::string out = "\"";
    for (char c : Utf8(text)) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

StandInLogLine::StandInLogLine(const wchar_t* program) : json_("{") { Text("program", program); }

void StandInLogLine::Key(const char* key) {
    // json_ holds only "{" before the first key, so a longer string means a pair is already there
    // and needs a comma.
    if (json_.size() > 1) json_ += ',';
    // Keys are this program's own ASCII names: nothing to escape.
    json_ += '"';
    json_ += key;
    json_ += "\":";
}

StandInLogLine& StandInLogLine::Text(const char* key, const std::wstring& value) {
    Key(key);
    json_ += Quoted(value);
    return *this;
}

StandInLogLine& StandInLogLine::Number(const char* key, long long value) {
    Key(key);
    json_ += std::to_string(value);
    return *this;
}

StandInLogLine& StandInLogLine::TextList(const char* key, const std::vector<std::wstring>& values) {
    Key(key);
    json_ += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) json_ += ',';
        json_ += Quoted(values[i]);
    }
    json_ += ']';
    return *this;
}

bool StandInLogLine::Append() const {
    ::CreateDirectoryW(kLogFolder, nullptr);
    // Append-only access: lines from processes that overlap never interleave.
    FileHandle file(::CreateFileW(kLogFile, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    // The brace is closed only in this copy, so json_ itself stays open.
    std::string line = json_ + "}\n";
    DWORD written = 0;
    return ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
           written == line.size();
}
