#pragma once
// Process-wide utilities: the debug flag, device and network facts, identifiers and hashes, short-text
// normalising, time units, directories and debug drawing.
// - The debug flag is set once at start-up (App construction) before other threads exist.
// - StringToHash, GetMD5Str, CreateGUID and the time-unit operations touch no shared state (any thread);
//   the rest is main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/math/MathUtil.h"
#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Matrix4x4.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vector.h"

namespace eng {
class SceneObject;
struct GuiContent;
} // namespace eng

namespace orn {

enum class NetworkInterfaceType { Ethernet, Wireless80211, Loopback };
std::string_view EnumName(NetworkInterfaceType t);

class SysUtil {
public:
    static void Init(bool isdebug);
    static bool IsDebug();
    static void SetIsDebug(bool isdebug);

    static bool ConnectedToInternet();
    static bool IsWifi();
    static std::string DeviceId();
    // "android", "iphone", else "mac" (so "mac" on this desktop build).
    static std::string Platform();
    static bool IsEditor();
    static std::string SysLanguage();

    // 32 lower-case hex digits of 16 random bytes (version-4 layout) from the system's secure generator.
    static std::string CreateGUID();
    // MD5 of the text's ASCII bytes, characters outside ASCII counting as "?" (one per code point).
    static std::string GetMD5Str(std::string_view str);
    // Non-negative 31-bit hash over the text's UTF-16 code units.
    static std::int32_t StringToHash(std::string_view ss);
    static std::string GetPureStr(std::string_view txt);
    static bool StrPureEqual(std::string_view txt1, std::string_view txt2);
    static bool DetectEnterKeyInStr(std::string_view str);
    static std::string RmEnterKeyInStr(std::string_view str);
    static std::string SecToStr(float sec);
    static std::string GetAddr(std::string_view ip, int port);
    static int TransKeyToKeyCode(int key) { return key; }
    static int TransKeyCodeToKey(int code) { return code; }
    static bool IsEqual(float a, float b);
    static bool IsEqual(const eng::Vector3& a, const eng::Vector3& b);
    static eng::SceneObject* CreateEmptyGameObj(std::string_view name);
    // Empties the record's text, image and tooltip.
    static void ClearGuiContent(eng::GuiContent& content);

    // Integer divisions truncate toward zero; a zero argument gives 0.
    static std::int32_t MilliSecToFps(std::int64_t time);
    static std::int64_t FpsToMilliSec(std::int32_t fps);
    static std::int64_t TickToMilliSec(std::int64_t tick) { return tick / 10000; }
    static std::int64_t MilliSecToTick(std::int64_t time) { return time * 10000; }
    static float MilliSecToSec(std::int64_t ms) { return static_cast<float>(ms) / 1000.0f; }
    static std::int64_t SecToMilliSec(float s) { return static_cast<std::int64_t>(s * 1000.0f); }
    static std::int64_t currentTimeMillis();

    // The last IPv4 address of the last interface of that type; none logs "no localipv4address:" + type.
    static std::optional<std::string> GetLocalIPv4Address(NetworkInterfaceType type);
    static std::optional<std::string> GetLocalIPv4Address() {
        return GetLocalIPv4Address(NetworkInterfaceType::Ethernet);
    }
    static std::string GetLocalIPv4(NetworkInterfaceType type);
    static std::string GetLocalIP() { return GetLocalIPv4(NetworkInterfaceType::Ethernet); }
    static bool IsURLLocal(std::string_view url);

    // The absolute path of a directory that now exists, or "" (and "create dir failed: ..." in the log).
    static std::string EnsurePath(std::string_view path);

    static void DebugBreak();
    static void Assert(bool val, std::string_view msg);
    static void DrawDebugRectInXY(const eng::Rect& rt, float d, const eng::Color& col);
    static void DrawDebugRectInXZ(const eng::Rect& rt, float d, const eng::Color& col);
    static void DrawDebugBounds(const eng::Bounds& bound, const eng::Matrix4x4& mtx, const eng::Color& col);
    // The box of `dim` about `origin`, moved to `pos` (translation only).
    static void DrawDebugDimension(const eng::Vector3& dim, MathUtil::BoundOriginType origin, const eng::Vector3& pos,
                                   const eng::Color& col);
};

} // namespace orn
