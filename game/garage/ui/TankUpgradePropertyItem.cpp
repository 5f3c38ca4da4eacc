/*
 * Shows one property of one skill as a row with an icon, a name, the current value and the gain of
 * the next level. SetRoot must come first to find the parts; SetData then stores the data and
 * redraws the whole row, where no data means an empty place. The property's table row decides how
 * the numbers are written. A next value of about zero means throughout that there is no next
 * level.
 */
#include "game/garage/ui/TankUpgradePropertyItem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/ui/images/OrnImage.h"
#include "framework/ui/text/StringHelper.h"
#include "game/ui/UiFind.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"

namespace skarn {
namespace {

// The product as the table's float gives it, truncated toward zero after a clamp to int32.
float TruncatedProduct(float value, float base) {
    // A value of 0.15 with a base of 1010 gives 151.5 and returns 151; -2.7 would return -2. NaN
    // returns 0, since a clamp would let it through to the integer cast.
    const float p = value * base;
    if (std::isnan(p)) return 0.0f;
    // The clamp is done in double because a float cannot hold 2147483647: it would round up to
    // 2147483648, which overflows the cast to int32.
    const double c = std::clamp(static_cast<double>(p), double{std::numeric_limits<std::int32_t>::min()},
                                double{std::numeric_limits<std::int32_t>::max()});
    return static_cast<float>(static_cast<std::int32_t>(std::trunc(c)));
}

std::string NumberFormat(const char* spec, std::int32_t precision, const char* suffix) {
    // Builds the pattern from its parts: "F", 1 and "s" give "{0:F1}s". A precision outside 0 to 2
    // gives an empty pattern.
    if (precision < 0 || precision > 2) return {};
    return std::string("{0:") + spec + std::to_string(precision) + "}" + suffix;
}

} // namespace

void TankUpgradePropertyItem::SetRoot(eng::SceneObject* obj) {
    root = obj;
    if (obj == nullptr) return;
    skillIcon = ui::FindComp<orn::OrnImage>(obj, "container/skill");
    nameText = ui::FindComp<eng::Text>(obj, "container/name");
    valueText = ui::FindComp<eng::Text>(obj, "container/value");
    upgradeAnimator = obj->GetComponent<eng::Animator>();
    glow = ui::FindObj(obj, "container/glow");
    emptyBg = ui::FindObj(obj, "empty_bg");
    container = ui::FindObj(obj, "container");
}

void TankUpgradePropertyItem::SetActive(bool on) {
    ui::SetActive(root.Get(), on);
}

void TankUpgradePropertyItem::SetData(std::optional<ItemData> data) {
    curData = std::move(data);
    UpdateView();
}

// Writes the current value c, then the difference to the next value n in the gain markup, both
// with pattern f. With "{0:F1}", 10 and 12.5 give "10.0" followed by "+2.5"; a next value of about
// zero gives "10.0" alone.
std::string TankUpgradePropertyItem::FormatString(float c, float n, const std::string& f) {
    if (eng::Mathf::Approximately(n, 0.0f)) return orn::StringHelper::Format(f, c);
    const float d = n - c;
    if (d > 0.0f)
        return orn::StringHelper::Format(f, c) + " " +
               orn::StringHelper::Format(GAIN_OPEN + std::string("+") + f + GAIN_CLOSE, d);
    if (eng::Mathf::Approximately(d, 0.0f)) return orn::StringHelper::Format(f, c);
    // A falling value needs no added sign, since the negative difference brings its own minus: 5
    // and 4 give a gain of -1.
    return orn::StringHelper::Format(f, c) + " " + orn::StringHelper::Format(GAIN_OPEN + f + GAIN_CLOSE, d);
}

std::string TankUpgradePropertyItem::ValueText(const ItemData& data) {
    const skill_property::Ptr prop =
        data.PropertyId.empty() ? nullptr : skill_property::GetById(data.PropertyId);
    if (!prop) return {};
    const std::string& type = prop->type;
    const std::int32_t p = prop->precision;
    if (type == "absolute") return FormatString(data.CurValue, data.NextValue, NumberFormat("F", p, ""));
    if (type == "time") return FormatString(data.CurValue, data.NextValue, NumberFormat("F", p, "s"));
    if (type == "percent") return FormatString(data.CurValue, data.NextValue, NumberFormat("P", p, ""));
    // For these types the table value is a factor on the car's base stat. Both products are
    // truncated before they are subtracted, so the gain matches the whole numbers: base 1010 with
    // 0.15 and 0.2 gives 151 and 202, a gain of 51 and not 50.5. Without a car config the base is
    // 0 and the row shows zero without a gain.
    if (type == "max_hp" || type == "base_dmg") {
        const float base = !data.TankConfig   ? 0.0f
                           : type == "max_hp" ? data.TankConfig->max_hp
                                              : data.TankConfig->base_dmg;
        return FormatString(TruncatedProduct(data.CurValue, base), TruncatedProduct(data.NextValue, base),
                            NumberFormat("F", p, ""));
    }
    return {};
}

// Compares the raw table values, not the products shown, and a falling value glows as well. A
// locked car does not glow, because the popup passes its current value as the next one.
bool TankUpgradePropertyItem::Glows(const ItemData& data) {
    return !eng::Mathf::Approximately(data.NextValue, data.CurValue) &&
           !eng::Mathf::Approximately(data.NextValue, 0.0f);
}

void TankUpgradePropertyItem::UpdateView() {
    if (!curData) {
        ui::SetActive(emptyBg.Get(), true);
        ui::SetActive(container.Get(), false);
        return;
    }
    ui::SetActive(emptyBg.Get(), false);
    ui::SetActive(container.Get(), true);
    const skill_basic::Ptr skill =
        curData->SkillId.empty() ? nullptr : skill_basic::GetById(curData->SkillId);
    if (orn::OrnImage* icon = skillIcon.Get()) icon->SetAssetName(skill ? skill->icon : std::string());
    const skill_property::Ptr prop =
        curData->PropertyId.empty() ? nullptr : skill_property::GetById(curData->PropertyId);
    if (eng::Text* t = nameText.Get()) t->SetText(prop ? prop->name : std::string());
    const bool on = Glows(*curData);
    ui::SetActive(glow.Get(), on);
    // The animator runs under the same condition as the glow, so both must be set on each redraw:
    // a row is reused for other properties and would otherwise keep the earlier state.
    if (eng::Animator* a = upgradeAnimator.Get()) a->SetEnabled(on);
    if (eng::Text* t = valueText.Get()) t->SetText(ValueText(*curData));
}

} // namespace skarn
