/*
 * Hands out copies of the channel under its mutex; the record is allocated once and never freed.
 */
#include "core/SharedSettings.h"

std::string SharedSettings::GetChannel() {
    CXMutexLock hold(lock_);
    return channel_;
}

void SharedSettings::SetChannel(const std::string& value) {
    CXMutexLock hold(lock_);
    channel_ = value;
}

SharedSettings& GetSharedSettings() {
    static SharedSettings* const settings = new SharedSettings;
    return *settings;
}
