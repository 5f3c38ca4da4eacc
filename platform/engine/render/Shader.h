#pragma once
// Shader stand-in: a name, the table of properties its materials have, override tags, a default render
// queue and a level.
// - Main thread only. Held by std::shared_ptr and shared by every material made from it.
// - Find looks a name up in the shipped shader table (ShaderTable.cpp): one shader per name and host; an
//   unknown name gives null. Create makes a shader outside the table.
// - The global maximum shader level and global vectors live in the current host (tests share nothing);
//   a level of 0 means no limit set.
#include <map>
#include <memory>
#include <string>

#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {

enum class ShaderPropertyType : int {
    Color = 0,
    Vector = 1,
    Float = 2,
    Range = 3,
    Texture = 4,
    Int = 5,
    Matrix = 6,
    FloatArray = 7,
    VectorArray = 8,
    MatrixArray = 9,
};

using ShaderProperties = std::map<std::string, ShaderPropertyType>;

class Shader : public Object {
public:
    static std::shared_ptr<Shader> Create(std::string name, ShaderProperties props, int renderQueue = 2000,
                                          int maximumLOD = 0, std::map<std::string, std::string> tags = {});
    static std::shared_ptr<Shader> Find(const std::string& name);

    bool HasProperty(const std::string& name) const { return props_.count(name) != 0; }
    const ShaderProperties& properties() const { return props_; }
    // The override tag's value, "" when the shader has none.
    std::string GetTag(const std::string& tag) const;
    int renderQueue() const { return renderQueue_; }
    int maximumLOD = 0;

    static int globalMaximumLOD();
    static void SetGlobalMaximumLOD(int lod);
    static void SetGlobalVector(const std::string& name, Vector4 v);
    static Vector4 GetGlobalVector(const std::string& name); // zero when never set

private:
    ShaderProperties props_;
    std::map<std::string, std::string> tags_;
    int renderQueue_ = 2000;
};

// One line of the shipped shader table.
struct ShaderDecl {
    const char* name;
    int renderQueue;
    const char* renderType; // the "RenderType" tag, "" for none
    ShaderProperties properties;
};
// The name used for plain single-colour drawing (lines, fills).
inline constexpr const char* PLAIN_COLOR_SHADER = "Orn/Unlit/Color";
// The aiming guide's indicator shader.
inline constexpr const char* AIM_INDICATOR_SHADER = "Orn/Fx/AimIndicator";

} // namespace eng
