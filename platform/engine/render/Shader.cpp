/*
 * Creates shaders and looks up the shipped ones by name. Find turns a table line into a Shader
 * through Create and keeps it in the host's state, so later lookups return the same object. The
 * global level and vectors sit in that same state.
 */
#include "platform/engine/render/Shader.h"

#include <vector>

#include "platform/engine/host/Host.h"

namespace eng {

const std::vector<ShaderDecl>& ShippedShaders(); // ShaderTable.cpp

namespace {
struct ShaderState : HostExtensionBase {
    int globalMaximumLOD = 0;
    std::map<std::string, Vector4> globalVectors;
    // Holds only shaders made by Find; one made directly by Create is not findable through it. The
    // owning pointers keep each found shader alive along with this state.
    std::map<std::string, std::shared_ptr<Shader>> found;
};
ShaderState& State() { return Host::Current().Extension<ShaderState>(); }
} // namespace

std::shared_ptr<Shader> Shader::Create(std::string name, ShaderProperties props, int renderQueue, int maximumLOD,
                                       std::map<std::string, std::string> tags) {
    auto s = std::make_shared<Shader>();
    s->SetName(name);
    s->props_ = std::move(props);
    s->tags_ = std::move(tags);
    s->renderQueue_ = renderQueue;
    s->maximumLOD = maximumLOD;
    return s;
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    auto& found = State().found;
    if (auto it = found.find(name); it != found.end()) {
        return it->second;
    }
    for (const ShaderDecl& d : ShippedShaders()) {
        if (name == d.name) {
            std::map<std::string, std::string> tags;
            // An empty render type adds no tag entry at all.
            if (d.renderType[0] != '\0') {
                tags["RenderType"] = d.renderType;
            }
            auto s = Create(d.name, d.properties, d.renderQueue, 0, std::move(tags));
            found.emplace(name, s);
            return s;
        }
    }
    // A miss is not remembered, so each lookup of an unknown name walks the whole table again.
    return nullptr;
}

std::string Shader::GetTag(const std::string& tag) const {
    auto it = tags_.find(tag);
    return it == tags_.end() ? std::string() : it->second;
}

int Shader::globalMaximumLOD() { return State().globalMaximumLOD; }
void Shader::SetGlobalMaximumLOD(int lod) { State().globalMaximumLOD = lod; }
void Shader::SetGlobalVector(const std::string& name, Vector4 v) { State().globalVectors[name] = v; }
Vector4 Shader::GetGlobalVector(const std::string& name) {
    const auto& g = State().globalVectors;
    // Uses find rather than operator[], so that reading an unset name does not add an entry.
    auto it = g.find(name);
    return it == g.end() ? Vector4() : it->second;
}

} // namespace eng
