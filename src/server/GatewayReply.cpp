/*
 * Builds the gateway's request paths and turns its JSON replies into PkgRecord, ChannelRecord or a
 * banner address. Every reply passes through ParseJson, which turns any parse failure into
 * CorvanError. The parsers then check "code" against "server.success" and read "data" one member
 * at a time through HasMember, so a missing or mistyped member mostly gives empty text or a
 * default size rather than a throw. Only the package parser treats a missing "code" or "data" as
 * an error, and the banner parser swallows every CorvanError.
 */
#include "server/GatewayReply.h"

#include <json/json.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "sys/CorvanError.h"
#include "sys/TextOps.h"

namespace {

constexpr char kDefaultVersion[] = "0.9.0.1";
constexpr char kSuccessCode[] = "server.success";
// Replies are a few hundred bytes; a deeper nesting is no reply of ours and
// would only cost stack.
constexpr int kJsonStackLimit = 64;

// failIfExtra rejects text after the first value, and a jsoncpp exception is folded into the same
// CorvanError as a plain parse failure.
Json::Value ParseJson(std::string_view body) {
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = kJsonStackLimit;
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    bool parsed = false;
    try {
        // No error text is asked for: jsoncpp 1.9.5 reads past the end of the
        // input while it words the message for some malformed replies.
        parsed = reader->parse(body.data(), body.data() + body.size(), &root, nullptr);
    } catch (const Json::Exception&) {
        parsed = false;
    }
    if (!parsed) throw CorvanError("parse decrypt data error");
    return root;
}

// isObject is checked first because jsoncpp's isMember is meant only for objects and null.
bool HasMember(const Json::Value& value, const char* name) { return value.isObject() && value.isMember(name); }

// A JSON number or a decimal held in a string; 0 for anything unreadable.
int64_t SizeValue(const Json::Value& value) {
    // Integers come straight through; other numbers, such as doubles or values above the int64
    // range, go through their text form and ParseInt64.
    if (value.isString()) return ParseInt64(value.asString());
    if (value.isInt64()) return value.asInt64();
    if (value.isNumeric()) return ParseInt64(value.asString());
    return 0;
}

// Strings as they are; numbers and booleans in their text form.
std::string TextValue(const Json::Value& value) {
    if (value.isString() || value.isNumeric() || value.isBool()) return value.asString();
    return {};
}

std::string StringMember(const Json::Value& data, const char* name) {
    if (!HasMember(data, name)) return {};
    return TextValue(data[name]);
}

int64_t SizeMember(const Json::Value& data, const char* name, int64_t fallback) {
    if (!HasMember(data, name)) return fallback;
    const int64_t size = SizeValue(data[name]);
    // A size that reads as zero also takes the fallback, so "size": "abc" or "size": 0 both give
    // kDefaultPackageSize.
    return size == 0 ? fallback : size;
}

PkgRecord PkgRecordFromData(const Json::Value& data) {
    PkgRecord record;
    // At most one entry, with both integers zero, and none when "downloadUrl" is absent.
    if (HasMember(data, "downloadUrl")) record.entries.push_back(DownloadEntry{0, TextValue(data["downloadUrl"]), 0});
    record.softwareCode = StringMember(data, "softwareCode");
    record.versionCode = StringMember(data, "versionCode");
    record.md5 = StringMember(data, "md5");
    record.size = SizeMember(data, "size", kDefaultPackageSize);
    record.installationSize = SizeMember(data, "installationSize", kDefaultInstallationSize);
    return record;
}

// A number counts as true when it is not zero, null counts as false, and any other kind throws.
bool AsAttributionFlag(const Json::Value& value) {
    if (value.isBool()) return value.asBool();
    if (value.isNumeric()) return value.asDouble() != 0.0;
    if (value.isNull()) return false;
    throw CorvanError("unexpected member type");
}

ChannelRecord ChannelRecordFromData(const Json::Value& data) {
    ChannelRecord record;
    record.appId = StringMember(data, "appId");
    record.appName = StringMember(data, "appName");
    record.welcomeUrl = StringMember(data, "welcomeUrl");
    record.adAccountName = StringMember(data, "advertisingAccountName");
    if (HasMember(data, "tolmarOcpc")) record.attributionWanted = AsAttributionFlag(data["tolmarOcpc"]);
    return record;
}

}  // namespace

std::string BuildPkgInfoPath(std::string_view version, bool is64BitSystem) {
    std::string path = "/applicationService/installer/getAppVersion?appId=";
    path += kAppId;
    path += "&versionCode=";
    path += version.empty() ? std::string_view(kDefaultVersion) : version;
    path += "&packageSystemSupport=";
    path += is64BitSystem ? "2" : "1";
    return path;
}

std::string BuildBannerPath() {
    std::string path = "/applicationService/app/installerConfig?appId=";
    return path + kAppId;
}

std::string BuildWelcomePath(std::string_view channel) {
    std::string path = "/applicationService/channel/welcome?channel=";
    path += channel;
    return path;
}

PkgRecord ParsePkgInfoReply(std::string_view body) {
    const Json::Value root = ParseJson(body);
    if (!HasMember(root, "code") || !HasMember(root, "data")) throw CorvanError("member not exist");
    const Json::Value& code = root["code"];
    if (!code.isString() || code.asString() != kSuccessCode) throw CorvanError("request error");
    return PkgRecordFromData(root["data"]);
}

void OrderDownloadEntries(std::vector<DownloadEntry>& entries) {
    // stable_sort keeps ties in place: second values 1, 3, 3 end as 3, 3, 1, with the two 3s in
    // their original order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DownloadEntry& a, const DownloadEntry& b) { return a.second > b.second; });
}

ChannelRecord ParseServerInfoReply(std::string_view body) {
    const Json::Value root = ParseJson(body);
    // A reply with no "code", or one that is not an object, is an empty record; a "code" that is
    // present but not a string throws.
    if (!HasMember(root, "code")) return {};
    const Json::Value& code = root["code"];
    if (!code.isString()) throw CorvanError("unexpected member type");
    if (code.asString() != kSuccessCode || !root.isMember("data")) return {};
    return ChannelRecordFromData(root["data"]);
}

std::string ParseBannerReply(std::string_view body) {
    Json::Value root;
    try {
        root = ParseJson(body);
    } catch (const CorvanError&) {
        return {};
    }
    if (!HasMember(root, "code") || !root["code"].isString() || root["code"].asString() != kSuccessCode) return {};
    if (!HasMember(root, "data")) return {};
    const Json::Value& data = root["data"];
    if (!HasMember(data, "ProductsShow")) return {};
    const Json::Value& show = data["ProductsShow"];
    if (!HasMember(show, "gif_url") || !show["gif_url"].isString()) return {};
    return show["gif_url"].asString();
}

// Pieces "http:", "x:81", "a", "b" give host x, port 81 and path "/a/b"; address is left untouched
// on every false return.
bool SplitBannerAddress(std::string_view url, BannerAddress& address) {
    const std::vector<std::string> pieces = SplitAny(url, "/");
    if (pieces.size() < 3) return false;
    const std::vector<std::string> hostAndPort = SplitAny(pieces[1], ":");
    if (hostAndPort.empty() || hostAndPort.size() > 2) return false;
    BannerAddress result;
    result.host = hostAndPort[0];
    if (hostAndPort.size() == 2) {
        const int64_t port = ParseInt64(hostAndPort[1]);
        if (port < 1 || port > 65535) return false;
        result.port = static_cast<uint16_t>(port);
    }
    for (size_t i = 2; i < pieces.size(); ++i)
        result.path += "/" + pieces[i];
    address = std::move(result);
    return true;
}
