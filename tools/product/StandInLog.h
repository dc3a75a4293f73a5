// The one log the stand-in setup program and the stand-in product append to,
// so that a test can see what each of them received and did: one UTF-8 JSON
// object a line in C:\TarvelStandIn\log.jsonl, in the Wine prefix of the run
// (tools/product/standin.py reads it).
#pragma once

#include <string>
#include <vector>

class StandInLogLine {
public:
    explicit StandInLogLine(const wchar_t* program);

    StandInLogLine& Text(const char* key, const std::wstring& value);
    StandInLogLine& Number(const char* key, long long value);
    StandInLogLine& TextList(const char* key, const std::vector<std::wstring>& values);

    // Appends the line to the log, creating the folder and the file as needed;
    // false when it could not be written.
    bool Append() const;

private:
    void Key(const char* key);

    std::string json_;
};
