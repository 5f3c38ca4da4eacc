#pragma once
// Log shortcuts to the current host's sink, and the debug-line and editor-break recorder.
// - Log calls are thread-safe when a host exists (lines are dropped when none does).
// - DrawLine/DrawRay/Break are main thread only; they record, nothing is drawn. The recorder keeps the
//   last DEBUG_MAX_LINES lines.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vector.h"

namespace eng {

inline constexpr std::size_t DEBUG_MAX_LINES = 65536;

struct DebugLine {
    Vector3 start;
    Vector3 end;
    Color color;
    float duration;
    bool depthTest;
    std::int64_t frame;
};

class Debug {
public:
    static void Log(std::string_view text);
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);
    static void LogAssertion(std::string_view text);
    static void LogException(const std::exception& e); // "<type>: <what()>"
    static void Assert(bool condition, std::string_view text = "Assertion failed");

    static void DrawLine(Vector3 start, Vector3 end, Color color = Color::white(), float duration = 0.0f,
                         bool depthTest = true);
    static void DrawRay(Vector3 start, Vector3 dir, Color color = Color::white(), float duration = 0.0f,
                        bool depthTest = true);
    static void Break(); // records an editor break

    static const std::vector<DebugLine>& Lines();
    static int BreakCount();
    static void ClearRecords();
};

} // namespace eng
