#pragma once
// Quality names, the levels sent to the server and the shader levels of the three profiles.
namespace skarn {

struct GameQualityDef {
    static constexpr const char* HIGH = "high";
    static constexpr const char* MEDIUM = "medium";
    static constexpr const char* LOW = "low";
    static constexpr const char* AUTO = "auto"; // the default when nothing is stored; sent as level 0
    static constexpr int LEVEL_HIGH = 10;
    static constexpr int LEVEL_MEDIUM = 5;
    static constexpr int LEVEL_LOW = 1;
    static constexpr int SHADER_LEVEL_HIGH = 600;
    static constexpr int SHADER_LEVEL_MEDIUM = 400;
    static constexpr int SHADER_LEVEL_LOW = 200;
};

// Which shader level the applied profile chose. Each reads the scene's render manager, which must be the
// GlobalRenderMgr: any other (or none) is no level.
struct GameQualityHelper {
    static bool IsLowLevelShader();
    static bool IsMediumLevelShader();
    static bool IsHighLevelShader();
};

} // namespace skarn
