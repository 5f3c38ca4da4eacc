/*
 * Turns a configuration into the fixed texts that a writer appends while it walks an object. The
 * pretty switch does no formatting itself: it installs string filters, which the writer's
 * constructor runs once, keeping the results. Changing those filters or the null indicators later
 * therefore does not reach a writer already built, whereas type screening and the key filter are
 * read through the stored pointer during the write.
 */
#include "framework/core/serial/SimpleJsonSerializer.h"

#include <algorithm>

namespace orn {

namespace {

std::string AddLineFeed(const std::string& s) {
    return s + "\n";
}

// An unset std::function tests false and leaves the text as it is; calling it would throw.
std::string Filtered(const std::function<std::string(const std::string&)>& filter, std::string text) {
    return filter ? filter(text) : text;
}

} // namespace

// Both branches overwrite all three filters, so a custom filter has to be set after this call to
// survive.
void SimpleJsonConfig::SetIsPretty(bool pretty) {
    isPretty = pretty;
    if (pretty) {
        seperatorFilter = AddLineFeed;
        objBracketFilter = AddLineFeed;
        arrBracketFilter = AddLineFeed;
    } else {
        seperatorFilter = nullptr;
        objBracketFilter = nullptr;
        arrBracketFilter = nullptr;
    }
}

bool SimpleJsonConfig::ScreenType(std::type_index t) const {
    if (std::find(excludes.begin(), excludes.end(), t) != excludes.end()) return false;
    return typeFilter ? typeFilter(t) : true;
}

SimpleJsonWriter::SimpleJsonWriter(const SimpleJsonConfig* cfg) : cfg(cfg) {
    const std::string sep(SimpleJsonSerializer::DEFAULT_SEPERATOR);
    if (cfg == nullptr) {
        separator = sep;
        objOpen = "{";
        objClose = "}";
        arrOpen = "[";
        arrClose = "]";
        nullObject = SimpleJsonSerializer::DEFAULT_NULL_OBJECT_INDICATOR;
        nullString = SimpleJsonSerializer::DEFAULT_NULL_STRING_INDICATOR;
        return;
    }
    // With pretty on, "," becomes ",\n", which is why DropSeparator cuts by the separator's
    // length; the list 1, 2 comes out as "[\n1,\n2]\n".
    separator = Filtered(cfg->seperatorFilter, sep);
    objOpen = Filtered(cfg->objBracketFilter, "{");
    objClose = Filtered(cfg->objBracketFilter, "}");
    arrOpen = Filtered(cfg->arrBracketFilter, "[");
    arrClose = Filtered(cfg->arrBracketFilter, "]");
    nullObject = cfg->nullObjectIndicator ? cfg->nullObjectIndicator()
                                          : std::string(SimpleJsonSerializer::DEFAULT_NULL_OBJECT_INDICATOR);
    nullString = cfg->nullStringIndicator ? cfg->nullStringIndicator()
                                          : std::string(SimpleJsonSerializer::DEFAULT_NULL_STRING_INDICATOR);
}

std::string SimpleJsonWriter::FilterKey(std::string_view fieldName) const {
    std::string name(fieldName);
    return (cfg != nullptr && cfg->KeyFilter) ? cfg->KeyFilter(name) : name;
}

} // namespace orn
