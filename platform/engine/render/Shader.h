#pragma once
// Shader stand-in: a name, the table of properties its materials have, a default render queue and a level.
// - Main thread only. Held by std::shared_ptr and shared by every material made from it.
// - The global maximum shader level lives in the current host (tests share nothing); 0 means no limit set.
#include <map>
#include <memory>
#include <string>

#include "platform/engine/scene/Object.h"

namespace eng {

enum class ShaderPropertyType : int { Color = 0, Vector = 1, Float = 2, Range = 3, Texture = 4 };

class Shader : public Object {
public:
    static std::shared_ptr<Shader> Create(std::string name, std::map<std::string, ShaderPropertyType> props,
                                          int renderQueue = 2000, int maximumLOD = 0);

    bool HasProperty(const std::string& name) const { return props_.count(name) != 0; }
    const std::map<std::string, ShaderPropertyType>& properties() const { return props_; }
    int renderQueue() const { return renderQueue_; }
    int maximumLOD = 0;

    static int globalMaximumLOD();
    static void SetGlobalMaximumLOD(int lod);

private:
    std::map<std::string, ShaderPropertyType> props_;
    int renderQueue_ = 2000;
};

} // namespace eng
