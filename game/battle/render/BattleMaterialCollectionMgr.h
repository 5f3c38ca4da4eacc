#pragma once
// Shared material variants: one per source material, property and value, so that every actor at the same
// fade level keeps batching with the others. Float values are quantised to powers of 1.03 (3 % steps), so
// the variant count grows with the distinct levels reached, not with the actors.
// - Main thread only. Variants are made on first need and kept until Destroy; a source that lacks the
//   property gives no variant (logged) and nothing is stored, so a later request tries again.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace eng {
class Material;
}

namespace skarn {

class MaterialCollection {
public:
    explicit MaterialCollection(std::shared_ptr<eng::Material> src) : SrcMaterial(std::move(src)) {}
    std::shared_ptr<eng::Material> SrcMaterial;
};

class IntMaterialCollection : public MaterialCollection {
public:
    using MaterialCollection::MaterialCollection;
    const std::shared_ptr<eng::Material>& Get(std::string_view property, std::int32_t value);
    std::map<std::string, std::map<std::int32_t, std::shared_ptr<eng::Material>>, std::less<>> Mats;
};

class FloatMaterialCollection : public MaterialCollection {
public:
    using MaterialCollection::MaterialCollection;
    // sign(x) * the largest power of 1.03 not above |x|; 0 (and NaN) give 0.
    static float Quantize(float x);
    const std::shared_ptr<eng::Material>& Get(std::string_view property, float value);
    std::map<std::string, std::map<float, std::shared_ptr<eng::Material>>, std::less<>> Mats;
};

class BattleMaterialCollectionMgr {
public:
    // The variant stays in its collection (the reference with it) until Destroy; null when none.
    const std::shared_ptr<eng::Material>& GetFloatMaterial(const std::shared_ptr<eng::Material>& src,
                                                           std::string_view property, float value);
    const std::shared_ptr<eng::Material>& GetIntMaterial(const std::shared_ptr<eng::Material>& src,
                                                         std::string_view property, std::int32_t value);
    // Every variant made so far.
    std::size_t VariantCount() const;
    // Room for the caller to note what it has made sure of on the variant the last float request found (the
    // fading controls: its render state), so that callers asking for it in a row check it once. Cleared
    // when another variant is found; -1 then.
    std::int64_t& LastVariantNote() { return last_.note; }
    // The same for the value the caller last wrote into that variant's property; NaN when cleared. Both
    // notes hold only while every writer of a found variant goes through its callers' notes.
    float& LastVariantValue() { return last_.value_written; }
    void Update() {}
    bool IsReady() const { return true; }
    void Destroy();

    // Keyed by the source, which the collection holds, so a key is never reused by another material.
    std::unordered_map<const eng::Material*, std::unique_ptr<IntMaterialCollection>> IntPropertyMatDic;
    std::unordered_map<const eng::Material*, std::unique_ptr<FloatMaterialCollection>> FloatPropertyMatDic;

private:
    // The last float request that found a variant: actors fading together ask for it once each in a row.
    struct LastFloat {
        const eng::Material* src = nullptr;
        std::string property;
        float value = 0;
        const std::shared_ptr<eng::Material>* variant = nullptr; // in its collection
        std::int64_t note = -1;
        float value_written = std::numeric_limits<float>::quiet_NaN();
    } last_;
};

} // namespace skarn
