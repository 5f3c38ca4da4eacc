/*
 * Looks up skill numbers by a small path language and turns skill properties into display text.
 * GetSkillProperty finds the level's row, has SplitPath cut the path into dividers and names, then
 * walks the pairs while carrying three pieces of state: the current value, the last column read
 * and a picked array position. Only the value left at the end is converted to a number. SetData is
 * independent of that walk: it takes numbers from its caller, chooses a format through
 * ValueTemplate and writes the result of FormatString into the row's widgets.
 */
#include "game/battle/skills/SkillPropertyUtil.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/math/ValueExtension.h"
#include "framework/ui/text/StringHelper.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"

namespace skarn {

namespace {

// Compares against the header's separator list; an entry longer than one character would never
// match here.
bool IsDivider(char c) {
    for (std::string_view d : SkillPropertyUtil::separator)
        if (d.size() == 1 && d[0] == c) return true;
    return false;
}

// The path cut into its runs of divider characters and its runs of name characters, in order. A loop, so
// a long path cannot exhaust the stack; a name never splits another name that begins with it.
void SplitPath(std::string_view path, std::vector<std::string>& dividers, std::vector<std::string>& names) {
    // ".effect_params/range" gives the dividers ".", "/" and the names "effect_params", "range".
    // Adjacent dividers stay together as one run, so "..a" gives the single divider "..".
    std::size_t i = 0;
    while (i < path.size()) {
        const bool divider = IsDivider(path[i]);
        std::size_t j = i;
        while (j < path.size() && IsDivider(path[j]) == divider)
            ++j;
        (divider ? dividers : names).emplace_back(path.substr(i, j - i));
        i = j;
    }
}

// A value along the path: nothing, a row's column value, or a member of a JSON text.
using Value = std::variant<std::monostate, TableValue, nlohmann::json>;

// The variant index is used directly as a FieldType, so the alternatives of TableValue must stand
// in the same order as the enumerators. Used for the error text only.
std::string TypeName(const Value& v) {
    if (const auto* t = std::get_if<TableValue>(&v))
        return std::string(FieldTypeName(static_cast<FieldType>(t->index())));
    if (const auto* j = std::get_if<nlohmann::json>(&v)) return j->type_name();
    return "null";
}

float ToFloat(double v) {
    // Beyond the float range the value is an infinity, never an undefined conversion.
    if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (v < std::numeric_limits<float>::lowest()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// The number a value holds, if it is one.
bool AsNumber(const Value& v, float& out) {
    // Only scalar columns count as numbers: a string column that spells a number and a whole array
    // both answer false and leave `out` untouched.
    if (const auto* t = std::get_if<TableValue>(&v)) {
        if (const auto* i = std::get_if<std::int32_t>(t)) return out = static_cast<float>(*i), true;
        if (const auto* f = std::get_if<float>(t)) return out = *f, true;
        return false;
    }
    if (const auto* j = std::get_if<nlohmann::json>(&v)) {
        // JSON booleans and quoted numbers are refused; only real JSON numbers pass.
        if (j->is_number_integer() || j->is_number_unsigned() || j->is_number_float())
            return out = ToFloat(j->get<double>()), true;
    }
    return false;
}

// Works only on a string column, whose text is parsed anew on each call. The result is a JSON
// value and no longer a column, so a second "/" after the first finds no text and ends in the
// error below.
Value Member(const Value& v, const std::string& name) {
    const auto* t = std::get_if<TableValue>(&v);
    const auto* text = t ? std::get_if<std::string>(t) : nullptr;
    if (text != nullptr) {
        try {
            // Text that does not parse throws here; the empty handler lets it fall through to the
            // same error and empty value as a missing member.
            const nlohmann::json j = nlohmann::json::parse(*text);
            if (j.is_object()) {
                if (auto it = j.find(name); it != j.end()) return Value(*it);
            }
        } catch (const nlohmann::json::exception&) {
        }
    }
    orn::Logger::LogError("fail to get result.");
    return {};
}

// Whole numbers toward zero, saturated at the int range; NaN is 0.
std::int32_t TruncSaturated(float v) {
    return orn::SaturateCast<std::int32_t>(v);
}

// Precision 1 gives "{0:F1}" for an absolute value, "{0:F1}s" for a time and "{0:P1}" for a
// percentage. An unknown type or a precision outside 0 to 2 gives an empty template.
std::string ValueTemplate(std::string_view type, std::int32_t precision) {
    if (precision < 0 || precision > 2) return {};
    const std::string n = std::to_string(precision);
    if (type == "absolute" || type == "max_hp" || type == "base_dmg") return "{0:F" + n + "}";
    if (type == "time") return "{0:F" + n + "}s";
    if (type == "percent") return "{0:P" + n + "}";
    return {};
}

} // namespace

float SkillPropertyUtil::GetSkillProperty(std::string_view skillConfId, std::int32_t level,
                                          std::string_view path) {
    // Id "abc" at level 3 looks up "abc_lv3".
    const std::string key = std::string(skillConfId) + "_lv" + std::to_string(level);
    const auto* found = skill_level_up::dic().try_get(key);
    if (found == nullptr || *found == nullptr) {
        orn::Logger::LogError("Fail to get SkillConfig, id:{0} lv:{1}", skillConfId, level);
        return 0;
    }
    const skill_level_up& row = **found;
    std::vector<std::string> between, names;
    SplitPath(path, between, names);
    // A valid path begins with a divider and pairs each divider with a name.
    if (names.size() != between.size() || (!path.empty() && !IsDivider(path[0]))) {
        orn::Logger::LogError("Path Error: please check if you miss field or divider. Path: {0}", path);
        return 0;
    }
    Value value;
    // `column` keeps the last "." result even after "/" has replaced `value`, because "@" searches
    // the column. `index` is -1 until an "@" finds its name, and then applies to each later "."
    // step.
    std::optional<TableValue> column;
    std::ptrdiff_t index = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& d = between[i];
        const std::string& name = names[i];
        if (d == ".") {
            column = row.Get(name);
            value = column ? Value(*column) : Value();
            if (index >= 0 && column) {
                const auto at = static_cast<std::size_t>(index);
                // An element past the array's end is no value.
                if (const auto* s = std::get_if<std::vector<std::string>>(&*column))
                    value = at < s->size() ? Value(TableValue((*s)[at])) : Value();
                else if (const auto* f = std::get_if<std::vector<float>>(&*column))
                    value = at < f->size() ? Value(TableValue((*f)[at])) : Value();
            }
        } else if (d == "@") {
            if (const auto* s = column ? std::get_if<std::vector<std::string>>(&*column) : nullptr) {
                // The first match wins when a name occurs twice. With no match the index stays as
                // it was; if it is still -1, the next array column remains whole and cannot
                // convert to a number.
                for (std::size_t k = 0; k < s->size(); ++k) {
                    if ((*s)[k] == name) {
                        index = static_cast<std::ptrdiff_t>(k);
                        break;
                    }
                }
            }
        } else if (d == "/") {
            value = Member(value, name);
        }
    }
    float out = 0;
    if (AsNumber(value, out)) return out;
    orn::Logger::LogError("Fail to convert type. The type of skill Property is {0}", TypeName(value));
    return 0;
}

// The template is spliced into the coloured text before formatting, so one Format call fills the
// gain. For cur 10, next 12.5 and "{0:F1}" the result is "10.0 <color=#ACE323FF>+2.5</color>". A
// loss gets no added sign, as the number brings its own minus.
std::string SkillPropertyItem::FormatString(float cur, float next, std::string_view fmt) {
    const std::string current = orn::StringHelper::Format(fmt, cur);
    if (orn::FloatExtension::IsZero(next)) return current;
    const float d = next - cur;
    const std::string gain = std::string(GAIN_COLOUR) + (d >= 0 ? "+" : "") + std::string(fmt) + "</color>";
    return current + " " + orn::StringHelper::Format(gain, d);
}

void SkillPropertyItem::SetData(std::string_view propertyId, float cur, float next, const tank* tankRow,
                                bool showUpgrade) {
    auto p = propertyId.empty() ? nullptr : skill_property::GetById(propertyId);
    if (propertyId.empty())
        orn::Logger::LogWarning("skill property ID is null. Disable gameobject by default.");
    // An id the table does not know (already logged by the look-up) hides the row as well.
    if (p == nullptr) {
        if (sceneObject() != nullptr) sceneObject()->SetActive(false);
        return;
    }
    if (eng::Text* name = propertyName.Get()) name->SetText(p->name);
    if (eng::SceneObject* glow = propertyGlowObj.Get()) glow->SetActive(showUpgrade);
    if (eng::Animator* anim = propertyAnimator.Get()) anim->SetEnabled(showUpgrade);
    const std::string fmt = ValueTemplate(p->type, p->precision);
    std::string text;
    if (p->type == "max_hp" || p->type == "base_dmg") {
        // Without the tank's row there is nothing to scale: the empty text.
        if (tankRow != nullptr) {
            const float factor = p->type == "max_hp" ? tankRow->max_hp : tankRow->base_dmg;
            // Both totals are cut to whole numbers before the gain is taken, so the gain matches
            // the totals. With factor 333, cur 1.5 and next 2 they become 499 and 666, and the
            // gain is 167, not 166.5. A next of 0 stays 0 and shows no gain.
            text = FormatString(static_cast<float>(TruncSaturated(factor * cur)),
                                static_cast<float>(TruncSaturated(factor * next)), fmt);
        }
    } else if (p->type == "absolute" || p->type == "time" || p->type == "percent") {
        text = FormatString(cur, next, fmt);
    }
    // A property type handled by neither branch writes an empty text, so the widget does not keep
    // an earlier value.
    if (eng::Text* value = propertyValue.Get()) value->SetText(text);
}

} // namespace skarn
