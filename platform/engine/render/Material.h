#pragma once
// Material stand-in: a shader and the values set on it by name. Nothing is drawn.
// - Main thread only. Held by std::shared_ptr; renderers share them.
// - HasProperty follows the shader's table. Setters store any name (as the engine does, silently), getters
//   of a name never set give zero (white for colours, scale (1, 1)).
// - Copying (Material(const Material&)) copies the shader reference, the render queue and every value;
//   textures are shared, not copied.
// - Textures are referenced, not owned: GetTexture reads null once the texture is freed.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math/Color.h"
#include "platform/engine/math/Matrix4x4.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/Object.h"

namespace eng {

class Material : public Object {
public:
    explicit Material(std::shared_ptr<Shader> shader);
    Material(const Material& o);

    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void SetShader(std::shared_ptr<Shader> s);
    bool HasProperty(const std::string& name) const { return shader_ && shader_->HasProperty(name); }

    // Tags set here win over the shader's; an empty value clears the override.
    void SetOverrideTag(const std::string& tag, const std::string& value);
    std::string GetTag(const std::string& tag) const;

    // -1 takes the shader's queue.
    int renderQueue() const;
    void SetRenderQueue(int q) { renderQueue_ = q; }

    void SetFloat(const std::string& name, float v) { floats_[name] = v; }
    float GetFloat(const std::string& name) const;
    void SetColor(const std::string& name, Color c) { colors_[name] = c; }
    Color GetColor(const std::string& name) const;
    void SetTexture(const std::string& name, Object* tex) { textures_[name] = Weak<Object>(tex); }
    Object* GetTexture(const std::string& name) const;
    void SetTextureOffset(const std::string& name, Vector2 v) { offsets_[name] = v; }
    Vector2 GetTextureOffset(const std::string& name) const;
    void SetTextureScale(const std::string& name, Vector2 v) { scales_[name] = v; }
    Vector2 GetTextureScale(const std::string& name) const;
    void SetInt(const std::string& name, int v) { ints_[name] = v; }
    int GetInt(const std::string& name) const;
    void SetVector(const std::string& name, Vector4 v) { vectors_[name] = v; }
    Vector4 GetVector(const std::string& name) const;
    void SetMatrix(const std::string& name, const Matrix4x4& m) { matrices_[name] = m; }
    Matrix4x4 GetMatrix(const std::string& name) const; // identity when never set
    void SetFloatArray(const std::string& name, std::vector<float> v) { floatArrays_[name] = std::move(v); }
    std::vector<float> GetFloatArray(const std::string& name) const;
    void SetVectorArray(const std::string& name, std::vector<Vector4> v) { vectorArrays_[name] = std::move(v); }
    std::vector<Vector4> GetVectorArray(const std::string& name) const;
    void SetMatrixArray(const std::string& name, std::vector<Matrix4x4> v) { matrixArrays_[name] = std::move(v); }
    std::vector<Matrix4x4> GetMatrixArray(const std::string& name) const;
    // Makes this material's pass the one immediate-mode drawing uses (GL.h); true when the pass exists.
    bool SetPass(int pass);

private:
    std::shared_ptr<Shader> shader_;
    int renderQueue_ = -1;
    std::map<std::string, std::string> tags_;
    std::map<std::string, float> floats_;
    std::map<std::string, Color> colors_;
    std::map<std::string, Weak<Object>> textures_;
    std::map<std::string, Vector2> offsets_;
    std::map<std::string, Vector2> scales_;
    std::map<std::string, int> ints_;
    std::map<std::string, Vector4> vectors_;
    std::map<std::string, Matrix4x4> matrices_;
    std::map<std::string, std::vector<float>> floatArrays_;
    std::map<std::string, std::vector<Vector4>> vectorArrays_;
    std::map<std::string, std::vector<Matrix4x4>> matrixArrays_;
};

} // namespace eng
