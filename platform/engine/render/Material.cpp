/*
 * Stores named values on top of a shared shader. Tags and the render queue look at the material's
 * own override first, then the shader, then a fixed default. The typed values come only from the
 * material's maps and fall back to a constant, without asking the shader. Reads use find, so
 * asking for an unknown name adds no entry.
 */
#include "platform/engine/render/Material.h"

namespace eng {

namespace {
// V is deduced from the fallback, not the map, so the fallback must have the mapped type: an int 0
// with a float map would cut 0.5 to 0.
template <class M, class V> V Lookup(const M& map, const std::string& name, V fallback) {
    auto it = map.find(name);
    return it == map.end() ? fallback : it->second;
}
} // namespace

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
    // Tests the member because the parameter has been moved from. SetShader, by contrast, leaves
    // the name alone.
    if (shader_) {
        SetName(shader_->name());
    }
}

// The members are listed by hand: a new field must be added here, or copies silently get its
// default.
Material::Material(const Material& o)
    : Object(o), shader_(o.shader_), renderQueue_(o.renderQueue_), tags_(o.tags_), floats_(o.floats_),
      colors_(o.colors_), textures_(o.textures_), offsets_(o.offsets_), scales_(o.scales_), ints_(o.ints_),
      vectors_(o.vectors_), matrices_(o.matrices_), floatArrays_(o.floatArrays_),
      vectorArrays_(o.vectorArrays_), matrixArrays_(o.matrixArrays_) {}

void Material::SetShader(std::shared_ptr<Shader> s) { shader_ = std::move(s); }

int Material::renderQueue() const {
    // Any negative value counts as unset, while 0 is a real override. A material set to 3000 gives
    // 3000; set back to -1 it gives the shader's queue.
    if (renderQueue_ >= 0) {
        return renderQueue_;
    }
    return shader_ ? shader_->renderQueue() : 2000;
}

void Material::SetOverrideTag(const std::string& tag, const std::string& value) {
    // An override therefore cannot blank out a shader tag: setting an empty value makes the
    // shader's own value show again.
    if (value.empty()) {
        tags_.erase(tag);
    } else {
        tags_[tag] = value;
    }
}

std::string Material::GetTag(const std::string& tag) const {
    if (auto it = tags_.find(tag); it != tags_.end()) {
        return it->second;
    }
    return shader_ ? shader_->GetTag(tag) : std::string();
}

float Material::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

Color Material::GetColor(const std::string& name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? Color{1, 1, 1, 1} : it->second;
}

// Null means either never set or freed since; callers cannot tell which.
Object* Material::GetTexture(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second.Get();
}

Vector2 Material::GetTextureOffset(const std::string& name) const {
    auto it = offsets_.find(name);
    return it == offsets_.end() ? Vector2{0, 0} : it->second;
}

Vector2 Material::GetTextureScale(const std::string& name) const {
    auto it = scales_.find(name);
    return it == scales_.end() ? Vector2{1, 1} : it->second;
}

int Material::GetInt(const std::string& name) const { return Lookup(ints_, name, 0); }
Vector4 Material::GetVector(const std::string& name) const { return Lookup(vectors_, name, Vector4()); }
Matrix4x4 Material::GetMatrix(const std::string& name) const {
    return Lookup(matrices_, name, Matrix4x4::identity());
}
// The array getters return copies, so editing the result does not change the material.
std::vector<float> Material::GetFloatArray(const std::string& name) const {
    return Lookup(floatArrays_, name, std::vector<float>());
}
std::vector<Vector4> Material::GetVectorArray(const std::string& name) const {
    return Lookup(vectorArrays_, name, std::vector<Vector4>());
}
std::vector<Matrix4x4> Material::GetMatrixArray(const std::string& name) const {
    return Lookup(matrixArrays_, name, std::vector<Matrix4x4>());
}

} // namespace eng
