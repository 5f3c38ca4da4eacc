/*
 * Answers small process-wide questions without keeping state, apart from one atomic debug flag
 * that gates the assertion, the break and the debug drawing. Device and network facts come from
 * the engine; the two local address lookups share one scan that sorts interfaces by type.
 * Identifiers and digests are made with OpenSSL and leave as lower-case hex. Failures come back as
 * empty or missing values, some of them logged as well.
 */
#include "framework/core/sys/SysUtil.h"

#include "platform/engine/debug/ImmediateGui.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <random>
#include <system_error>

#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUnits.h"
#include "platform/engine/app/Application.h"
#include "platform/engine/app/Device.h"
#include "platform/engine/debug/Debug.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/text/Hex.h"
#include "platform/engine/time/Clock.h"

namespace orn {

namespace {

std::atomic<bool> gIsDebug{false};

// Accepts dotted IPv4 text, so IPv6 addresses drop out of the searches. The output is written only
// on success, in host byte order, which puts the first octet in the top bits.
bool IsIPv4(const std::string& text, std::uint32_t* out = nullptr) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    if (out) *out = ntohl(a.s_addr);
    return true;
}

// The loopback flag is tested first, so it wins over the name. Names starting with "wl", such as
// wlan0, count as wireless; whatever is left, virtual adapters included, counts as Ethernet.
NetworkInterfaceType TypeOf(const eng::NetworkInterfaceInfo& n) {
    if (n.loopback) return NetworkInterfaceType::Loopback;
    if (n.name.rfind("wl", 0) == 0) return NetworkInterfaceType::Wireless80211;
    return NetworkInterfaceType::Ethernet;
}

std::optional<std::string> FindIPv4(NetworkInterfaceType type) {
    std::optional<std::string> found;
    for (const auto& n : eng::Device::NetworkInterfaces()) {
        if (TypeOf(n) != type) continue;
        for (const auto& a : n.addresses) {
            // No early exit: a later match overwrites an earlier one, so the order in which the
            // device lists its interfaces decides the result.
            if (IsIPv4(a)) found = a;
        }
    }
    return found;
}

} // namespace

std::string_view EnumName(NetworkInterfaceType t) {
    switch (t) {
    case NetworkInterfaceType::Ethernet: return "Ethernet";
    case NetworkInterfaceType::Wireless80211: return "Wireless80211";
    case NetworkInterfaceType::Loopback: return "Loopback";
    }
    return {};
}

void SysUtil::Init(bool isdebug) { gIsDebug.store(isdebug); }
bool SysUtil::IsDebug() { return gIsDebug.load(); }
void SysUtil::SetIsDebug(bool isdebug) { gIsDebug.store(isdebug); }

bool SysUtil::ConnectedToInternet() {
    return eng::Device::internetReachability() != eng::NetworkReachability::NotReachable;
}

bool SysUtil::IsWifi() {
    return eng::Device::internetReachability() == eng::NetworkReachability::ReachableViaLocalAreaNetwork;
}

std::string SysUtil::DeviceId() { return eng::Device::deviceUniqueIdentifier(); }

std::string SysUtil::Platform() {
    switch (eng::Application::platform()) {
    case eng::PlatformKind::Android: return "android";
    case eng::PlatformKind::IPhone: return "iphone";
    default: return "mac";
    }
}

bool SysUtil::IsEditor() { return eng::Application::isEditor(); }
std::string SysUtil::SysLanguage() { return eng::Device::systemLanguage(); }

std::string SysUtil::CreateGUID() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof(b)) != 1) {
        // The secure generator failed: fall back to the OS device rather than hand out a fixed id.
        std::random_device rd;
        for (auto& x : b) x = static_cast<unsigned char>(rd());
    }
    // Byte 6 gets version nibble 4 and byte 8 the variant bits 10, so 0xFF becomes 0x4F and 0xBF;
    // the other 122 bits stay random.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    return eng::LowerHex(std::span<const std::uint8_t>(b, sizeof(b)));
}

// The digest is taken after the replacement, not over the raw UTF-8 bytes. For non-ASCII text, a
// digest made elsewhere matches only if its maker substituted the same way.
std::string SysUtil::GetMD5Str(std::string_view str) {
    std::string ascii;
    ascii.reserve(str.size());
    TextUnits::ForEachUtf16Unit(
        str, [&](std::uint16_t u) { ascii.push_back(u < 0x80 ? static_cast<char>(u) : '?'); });
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(ascii.data(), ascii.size(), digest, &len, EVP_md5(), nullptr);
    return eng::LowerHex(std::span<const std::uint8_t>(digest, len));
}

std::int32_t SysUtil::StringToHash(std::string_view ss) {
    std::uint32_t h = 0;
    TextUnits::ForEachUtf16Unit(ss, [&](std::uint16_t c) {
        h = h * 2096u + c;
        std::uint32_t g = h & 0xF0000000u;
        // Folds the top four bits into bits 4 to 7 and clears them, so h stays below 2^28 after
        // each unit. For "abc", h goes 97, 203410, then 426347459, whose overflow bit 0x10000000
        // folds to 0x10 and leaves 157912019.
        if (g != 0) h = (h ^ (g >> 24)) & ~g;
    });
    return static_cast<std::int32_t>(h & 0x7FFFFFFFu);
}

// Trims first, so outer blanks vanish while inner ones turn into underscores: " Big-Cat 2 " gives
// "big_cat_2". Runs are not merged ("a - b" gives "a___b"), inner line breaks stay, and bytes
// outside ASCII pass through unchanged.
std::string SysUtil::GetPureStr(std::string_view txt) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t b = 0, e = txt.size();
    while (b < e && isSpace(txt[b])) ++b;
    while (e > b && isSpace(txt[e - 1])) --e;
    std::string out;
    out.reserve(e - b);
    for (std::size_t i = b; i < e; ++i) {
        char c = txt[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '\t' || c == ' ' || c == '-') c = '_';
        out.push_back(c);
    }
    return out;
}

bool SysUtil::StrPureEqual(std::string_view txt1, std::string_view txt2) {
    return GetPureStr(txt1) == GetPureStr(txt2);
}

bool SysUtil::DetectEnterKeyInStr(std::string_view str) { return !str.empty() && str.back() == '\n'; }

std::string SysUtil::RmEnterKeyInStr(std::string_view str) {
    std::size_t e = str.size();
    while (e > 0 && (str[e - 1] == '\n' || str[e - 1] == '\r')) --e;
    return std::string(str.substr(0, e));
}

// Drops the fraction and omits leading zero fields: 3725.9 gives "01:02:05", 65 gives "01:05", 9
// gives "09", and 0.5 gives an empty string. Hours are not wrapped at 24.
std::string SysUtil::SecToStr(float sec) {
    int s = static_cast<int>(sec);
    int hours = s / 3600;
    int minutes = (s % 3600) / 60;
    int seconds = s % 60;
    auto two = [](std::string& out, int v) {
        if (v <= 9) out.push_back('0');
        out.append(std::to_string(v));
    };
    std::string out;
    if (hours != 0) {
        two(out, hours);
        out.push_back(':');
    }
    if (hours != 0 || minutes != 0) {
        two(out, minutes);
        out.push_back(':');
    }
    if (hours != 0 || minutes != 0 || seconds != 0) two(out, seconds);
    return out;
}

std::string SysUtil::GetAddr(std::string_view ip, int port) {
    std::string out(ip);
    out.push_back(':');
    out.append(std::to_string(port));
    return out;
}

bool SysUtil::IsEqual(float a, float b) { return std::fabs(a - b) < 0.00001f; }

bool SysUtil::IsEqual(const eng::Vector3& a, const eng::Vector3& b) {
    return IsEqual(a.x, b.x) && IsEqual(a.y, b.y) && IsEqual(a.z, b.z);
}

eng::SceneObject* SysUtil::CreateEmptyGameObj(std::string_view name) {
    eng::SceneObject* obj = eng::SceneObject::Create(name);
    obj->KeepAcrossSceneLoads();
    return obj;
}

// Truncation means that this and FpsToMilliSec do not round-trip: 60 fps gives 16 ms, but 16 ms
// gives 62 fps. A time of 1001 ms gives 0.
std::int32_t SysUtil::MilliSecToFps(std::int64_t time) {
    auto t = static_cast<std::int32_t>(time);
    return t == 0 ? 0 : 1000 / t;
}

std::int64_t SysUtil::FpsToMilliSec(std::int32_t fps) { return fps == 0 ? 0 : 1000 / static_cast<std::int64_t>(fps); }

std::int64_t SysUtil::currentTimeMillis() {
    // Ticks are 100 ns units, 10000 to a millisecond. The result counts UTC milliseconds from the
    // Unix epoch, unlike Clock::CurrentTime, which adds the local offset and keeps the tick
    // origin.
    return (eng::DateTime::UtcNow().ticks - eng::UNIX_EPOCH_TICKS) / 10000;
}

std::optional<std::string> SysUtil::GetLocalIPv4Address(NetworkInterfaceType type) {
    auto found = FindIPv4(type);
    if (!found) Logger::LogError("no localipv4address:{0}", type);
    return found;
}

std::string SysUtil::GetLocalIPv4(NetworkInterfaceType type) { return FindIPv4(type).value_or(std::string()); }

// Compares the whole text, so the argument has to be a bare address exactly as the interface
// reports it; with a scheme or port it matches nothing.
bool SysUtil::IsURLLocal(std::string_view url) {
    for (const auto& n : eng::Device::NetworkInterfaces()) {
        for (const auto& a : n.addresses) {
            std::uint32_t v = 0;
            if (!IsIPv4(a, &v)) continue;
            bool multicast = (v >> 28) == 0xE;
            bool broadcast = v == 0xFFFFFFFFu;
            if (!multicast && !broadcast && a == url) return true;
        }
    }
    return false;
}

std::string SysUtil::EnsurePath(std::string_view path) {
    if (path.empty()) return {};
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) {
        eng::Debug::LogError("create dir failed: " + std::string(path) + ", " + ec.message());
        return {};
    }
    std::string text = abs.string();
    if (std::filesystem::is_directory(abs, ec)) return text;
    // Overwrites ec, so an error left by probing a missing path does not count as a failure below.
    std::filesystem::create_directories(abs, ec);
    if (ec || !std::filesystem::is_directory(abs)) {
        std::string why = ec ? ec.message() : std::string("not a directory");
        eng::Debug::LogError("create dir failed: " + text + ", " + why);
        return {};
    }
    return text;
}

void SysUtil::DebugBreak() {
    if (IsDebug()) eng::Debug::Break();
}

// As a plain function it has its arguments evaluated even with debug off. The message is logged
// before the break, so it is already out when execution stops.
void SysUtil::Assert(bool val, std::string_view msg) {
    if (!IsDebug() || val) return;
    eng::Debug::LogAssertion("assert failed:\n" + std::string(msg));
    DebugBreak();
}

void SysUtil::DrawDebugRectInXY(const eng::Rect& rt, float d, const eng::Color& col) {
    if (!IsDebug()) return;
    float x = rt.x, y = rt.y, w = rt.width, h = rt.height;
    eng::Debug::DrawLine(eng::Vector3(x, y, d), eng::Vector3(x, y + h, d), col);
    eng::Debug::DrawLine(eng::Vector3(x + w, y, d), eng::Vector3(x + w, y + h, d), col);
    eng::Debug::DrawLine(eng::Vector3(x, y, d), eng::Vector3(x + w, y, d), col);
    eng::Debug::DrawLine(eng::Vector3(x, y + h, d), eng::Vector3(x + w, y + h, d), col);
}

// The rectangle lies flat: its y and height run along world z, while d is the position on the y
// axis.
void SysUtil::DrawDebugRectInXZ(const eng::Rect& rt, float d, const eng::Color& col) {
    if (!IsDebug()) return;
    float x = rt.x, z = rt.y, w = rt.width, h = rt.height;
    eng::Debug::DrawLine(eng::Vector3(x, d, z), eng::Vector3(x, d, z + h), col);
    eng::Debug::DrawLine(eng::Vector3(x + w, d, z), eng::Vector3(x + w, d, z + h), col);
    eng::Debug::DrawLine(eng::Vector3(x, d, z), eng::Vector3(x + w, d, z), col);
    eng::Debug::DrawLine(eng::Vector3(x, d, z + h), eng::Vector3(x + w, d, z + h), col);
}

void SysUtil::DrawDebugBounds(const eng::Bounds& bound, const eng::Matrix4x4& mtx, const eng::Color& col) {
    if (!IsDebug()) return;
    eng::Vector3 mn = bound.min(), mx = bound.max();
    eng::Vector3 c[8];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick max over min for x, y and z, so corner 5 is (max x, min y, max
        // z). Transforming all eight corners, not just min and max, keeps the shape of a rotated
        // box.
        eng::Vector3 p((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z);
        c[i] = mtx.MultiplyPoint(p);
    }
    // Corners differing in exactly one axis bit form the twelve edges.
    for (int i = 0; i < 8; ++i) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            // Going just from a clear bit to a set one draws an edge once: corner 0 connects to 1,
            // 2 and 4, while corner 7 starts none.
            if ((i & bit) == 0) eng::Debug::DrawLine(c[i], c[i | bit], col);
        }
    }
}

void SysUtil::DrawDebugDimension(const eng::Vector3& dim, MathUtil::BoundOriginType origin, const eng::Vector3& pos,
                                 const eng::Color& col) {
    if (!IsDebug()) return;
    eng::Bounds b = MathUtil::DimensionToBound(dim, origin);
    b.center = b.center + pos;
    DrawDebugBounds(b, eng::Matrix4x4::identity(), col);
}

void SysUtil::ClearGuiContent(eng::GuiContent& content) {
    content.text.clear();
    content.image = nullptr;
    content.tooltip.clear();
}

} // namespace orn
