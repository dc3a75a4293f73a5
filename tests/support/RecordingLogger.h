// An event logger that keeps the events and click records it is given, to
// check what a part of the installer reports, how often and in which order.
// Any thread may report: each keeps its own properties until its SendEvent, as
// with the real logger.
#pragma once

#include <windows.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "report/LoggerServer.h"
#include "sys/XMutex.h"

class RecordingLogger : public ILoggerServer {
public:
    struct Event {
        std::string name;
        std::map<std::string, int32_t> ints;
        std::map<std::string, std::string> texts;
        std::map<std::string, bool> bools;
    };
    struct Click {
        std::string page;
        std::string action;
        std::string extra;
        size_t eventsBefore = 0;  // how many events had been sent when it was written

        Click(std::string pageCode, std::string actionCode, std::string extraText = {}, size_t before = 0)
            : page(std::move(pageCode)),
              action(std::move(actionCode)),
              extra(std::move(extraText)),
              eventsBefore(before) {}
        bool operator==(const Click& o) const { return page == o.page && action == o.action; }
        friend void PrintTo(const Click& c, std::ostream* os) { *os << "(" << c.page << ", " << c.action << ")"; }
    };
    // Read it directly once the reporting threads are done; All() while they run.
    std::vector<Event> events;
    std::vector<Click> clicks;
    std::vector<std::string> openedUrls;
    // What GetMid answers.
    std::string mid;

    virtual ~RecordingLogger() = default;

    std::vector<Event> All() {
        CXMutexLock hold(lock_);
        return events;
    }

    bool SendEvent(const char* name) override {
        CXMutexLock hold(lock_);
        Event& event = pending_[::GetCurrentThreadId()];
        event.name = name;
        events.push_back(event);
        return true;
    }
    void ClearProperties() override {
        CXMutexLock hold(lock_);
        pending_[::GetCurrentThreadId()] = Event{};
    }
    void SetIntProperty(const char* key, int32_t value) override {
        CXMutexLock hold(lock_);
        pending_[::GetCurrentThreadId()].ints.emplace(key, value);
    }
    void SetStringProperty(const char* key, const char* value) override {
        CXMutexLock hold(lock_);
        pending_[::GetCurrentThreadId()].texts.emplace(key, value);
    }
    void SetBoolProperty(const char* key, bool value) override {
        CXMutexLock hold(lock_);
        pending_[::GetCurrentThreadId()].bools.emplace(key, value);
    }
    bool WriteClickRecord(const char* page, const char* action, const char* extra) override {
        CXMutexLock hold(lock_);
        clicks.push_back({page, action, extra, events.size()});
        return true;
    }
    bool WriteStateRecord(int, const char*, const char*, const char*, const char*, std::vector<std::string>) override {
        return false;
    }
    bool WriteStartRecord(int, const char*, const char*, const char*) override { return false; }
    std::string BuildHttpData(int, const std::string&) override { return {}; }
    std::string DecryptData(const std::string&) override { return {}; }
    std::string GetMid() override { return mid; }
    std::string GetMidEx(int) override { return {}; }
    bool Reinitialize() override { return false; }
    bool ReleaseSdk() override { return true; }
    bool OpenUrl(const char* url) override {
        CXMutexLock hold(lock_);
        openedUrls.push_back(url);
        return true;
    }
    int Reserved(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) override { return 0; }

private:
    CXMutex lock_;
    std::map<DWORD, Event> pending_;
};
