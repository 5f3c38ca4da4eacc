/*
 * Caches material copies by source, property name and value. BattleMaterialCollectionMgr finds or
 * creates the collection of a source, and the collection's Get looks up or makes the variant
 * through Build. Float requests are quantised on the way and have a one-entry shortcut, last_, in
 * front of the maps. References can be handed out because map nodes do not move when others are
 * added.
 */
#include "game/battle/render/BattleMaterialCollectionMgr.h"

#include <array>
#include <charconv>
#include <cmath>

#include "framework/core/log/Logger.h"
#include "platform/engine/render/Material.h"

namespace skarn {

namespace {

constexpr const char* kNoProperty = "no property in material, build material failed!";

// Gives the failing paths something to return by reference without putting a null entry into a
// map.
const std::shared_ptr<eng::Material> kNoVariant;

template <class Key, class Set>
const std::shared_ptr<eng::Material>&
Build(const std::shared_ptr<eng::Material>& src,
      std::map<std::string, std::map<Key, std::shared_ptr<eng::Material>>, std::less<>>& mats,
      std::string_view property, Key key, const Set& set) {
    auto byProp = mats.find(property);
    // A std::string is built only for a property's first request; find compares the view directly.
    // The empty inner map stays if the build fails below, and adds nothing to VariantCount.
    if (byProp == mats.end())
        byProp = mats.emplace(std::string(property), std::map<Key, std::shared_ptr<eng::Material>>()).first;
    if (auto it = byProp->second.find(key); it != byProp->second.end()) return it->second;
    if (!src) return kNoVariant;
    // The value is set on a copy, so the source material keeps its own.
    auto copy = std::make_shared<eng::Material>(*src);
    if (!copy->HasProperty(byProp->first)) {
        orn::Logger::LogError(kNoProperty);
        return kNoVariant;
    }
    set(*copy, byProp->first, key);
    return byProp->second.emplace(key, std::move(copy)).first->second;
}

} // namespace

// Takes the floor of the base 1.03 logarithm and raises 1.03 to it: 0.5 gives -23.45, so step -24
// and about 0.492; -0.5 gives about -0.492.
float FloatMaterialCollection::Quantize(float x) {
    // NaN must not become a key, since it would break the ordering of the std::map.
    if (std::isnan(x) || x == 0.0f) return 0.0f;
    const float b = std::log10(1.03f);
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    return sign * std::pow(10.0f, b * std::floor(std::log10(std::fabs(x)) / b));
}

const std::shared_ptr<eng::Material>& FloatMaterialCollection::Get(std::string_view property, float value) {
    return Build(SrcMaterial, Mats, property, Quantize(value),
                 [this](eng::Material& m, const std::string& p, float k) {
                     m.SetFloat(p, k);
                     std::array<char, 32> buf{};
                     const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), k);
                     m.SetName(SrcMaterial->name() + " " + std::string(buf.data(), r.ptr));
                 });
}

const std::shared_ptr<eng::Material>& IntMaterialCollection::Get(std::string_view property, std::int32_t value) {
    return Build(SrcMaterial, Mats, property, value,
                 [](eng::Material& m, const std::string& p, std::int32_t k) { m.SetInt(p, k); });
}

const std::shared_ptr<eng::Material>&
BattleMaterialCollectionMgr::GetFloatMaterial(const std::shared_ptr<eng::Material>& src,
                                              std::string_view property, float value) {
    if (!src) return kNoVariant;
    // Compares the raw value, before quantising, so an exact repeat skips the logarithm and the
    // lookups. The src pointer stays unique because the collection holds its source.
    if (last_.variant != nullptr && last_.src == src.get() && last_.value == value && last_.property == property)
        return *last_.variant;
    auto& c = FloatPropertyMatDic[src.get()];
    if (!c) c = std::make_unique<FloatMaterialCollection>(src);
    const auto& m = c->Get(property, value);
    if (m) {
        // Different values can reach the same variant, as 0.5 and 0.495 do; the notes then still
        // apply and are kept.
        if (last_.variant == nullptr || last_.variant->get() != m.get()) {
            last_.note = -1;
            last_.value_written = std::numeric_limits<float>::quiet_NaN();
        }
        last_.src = src.get();
        last_.property.assign(property);
        last_.value = value;
        last_.variant = &m;
    }
    return m;
}

const std::shared_ptr<eng::Material>&
BattleMaterialCollectionMgr::GetIntMaterial(const std::shared_ptr<eng::Material>& src,
                                            std::string_view property, std::int32_t value) {
    if (!src) return kNoVariant;
    auto& c = IntPropertyMatDic[src.get()];
    if (!c) c = std::make_unique<IntMaterialCollection>(src);
    return c->Get(property, value);
}

std::size_t BattleMaterialCollectionMgr::VariantCount() const {
    std::size_t n = 0;
    for (const auto& [src, c] : FloatPropertyMatDic)
        for (const auto& [p, m] : c->Mats)
            n += m.size();
    for (const auto& [src, c] : IntPropertyMatDic)
        for (const auto& [p, m] : c->Mats)
            n += m.size();
    return n;
}

void BattleMaterialCollectionMgr::Destroy() {
    // Variants are owned here: renderers still holding one keep a live material, but the match drops them.
    last_ = {};
    // last_.variant points into these maps, so it has to be reset along with them, or the next
    // matching request would follow a dangling pointer.
    IntPropertyMatDic.clear();
    FloatPropertyMatDic.clear();
}

} // namespace skarn
