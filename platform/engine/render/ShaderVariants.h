#pragma once
// Shader-variant collections: a count of variants and whether they were warmed up (compiled before first
// use). Served as built-in assets by the stand-in's own source (ShaderVariantSource::Builtin()).
// - Main thread only.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/assets/Assets.h"
#include "platform/engine/scene/Object.h"

namespace eng {

class ShaderVariantCollection : public Object {
public:
    explicit ShaderVariantCollection(int variantCount = 0) : variantCount_(variantCount) {}
    int variantCount() const { return variantCount_; }
    bool isWarmedUp() const { return warmUps_ > 0; }
    int warmUpCount() const { return warmUps_; }
    void WarmUp() { ++warmUps_; }

private:
    int variantCount_;
    int warmUps_ = 0;
};

class ShaderVariantSource : public AssetSource {
public:
    // Adds (or replaces) the collection at a built-in path.
    ShaderVariantCollection* Add(std::string_view path, int variantCount);
    bool Knows(std::string_view bundle, std::string_view name) const override;
    AssetAnswer Load(std::string_view bundle, std::string_view name) override;

    // The current host's source of built-in collections, registered on first use.
    static std::shared_ptr<ShaderVariantSource> Builtin();

private:
    std::map<std::string, std::unique_ptr<ShaderVariantCollection>, std::less<>> items_;
};

} // namespace eng
