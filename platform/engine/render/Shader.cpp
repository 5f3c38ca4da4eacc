#include "platform/engine/render/Shader.h"

#include "platform/engine/host/Host.h"

namespace eng {

namespace {
struct ShaderState : HostExtensionBase {
    int globalMaximumLOD = 0;
};
} // namespace

std::shared_ptr<Shader> Shader::Create(std::string name, std::map<std::string, ShaderPropertyType> props,
                                       int renderQueue, int maximumLOD) {
    auto s = std::make_shared<Shader>();
    s->SetName(name);
    s->props_ = std::move(props);
    s->renderQueue_ = renderQueue;
    s->maximumLOD = maximumLOD;
    return s;
}

int Shader::globalMaximumLOD() { return Host::Current().Extension<ShaderState>().globalMaximumLOD; }
void Shader::SetGlobalMaximumLOD(int lod) { Host::Current().Extension<ShaderState>().globalMaximumLOD = lod; }

} // namespace eng
