#pragma once
// Per-class tables of readable properties, registered under the class's full name, so that code can read a
// property named at run time (the member comparer does).
// - Register once per class, usually at start-up; registering a name again adds to (or replaces properties
//   of) the same table.
// - Lookups and registration are thread-safe; a found table lives until the process ends, and getters are
//   handed out as copies.
// - A property reads as a PropertyValue: null, a number (integer or floating) or text.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace orn {

// std::monostate is null.
using PropertyValue = std::variant<std::monostate, std::int64_t, double, std::string>;

class PropertyTable {
public:
    using Getter = std::function<PropertyValue(const void* object)>;

    const std::string& ClassName() const { return className; }
    std::type_index Type() const { return type; }
    // A copy of the getter of a property, or an empty function. The object passed to it must be of Type().
    Getter Find(std::string_view property) const;

    // Registers class C under className and returns its table for adding properties. Throws
    // std::invalid_argument when the name is already registered for another type.
    template <typename C> static PropertyTable& Register(std::string_view className) {
        return RegisterType(className, std::type_index(typeid(C)));
    }
    static const PropertyTable* FindByName(std::string_view className);
    static const PropertyTable* FindByType(std::type_index type);

    // Adds a data member: integers, enums and bool read as integers, floating point as double, strings as
    // text; optionals and pointers to those read null when empty.
    template <typename C, typename M> PropertyTable& Add(std::string_view property, M C::*member) {
        CheckType(typeid(C));
        return AddGetter(property,
                         [member](const void* o) { return ToValue(static_cast<const C*>(o)->*member); });
    }
    // Adds a computed property.
    template <typename C, typename F>
    requires std::is_invocable_v<F, const C&> PropertyTable& AddComputed(std::string_view property, F f) {
        CheckType(typeid(C));
        return AddGetter(property,
                         [f = std::move(f)](const void* o) { return ToValue(f(*static_cast<const C*>(o))); });
    }

    template <typename V> static PropertyValue ToValue(const V& v) {
        if constexpr (std::is_same_v<V, PropertyValue>) {
            return v;
        } else if constexpr (std::is_same_v<V, bool>) {
            return PropertyValue(std::int64_t{v ? 1 : 0});
        } else if constexpr (std::is_enum_v<V>) {
            return PropertyValue(static_cast<std::int64_t>(v));
        } else if constexpr (std::is_integral_v<V>) {
            return PropertyValue(static_cast<std::int64_t>(v));
        } else if constexpr (std::is_floating_point_v<V>) {
            return PropertyValue(static_cast<double>(v));
        } else if constexpr (std::is_same_v<std::decay_t<V>, const char*> ||
                             std::is_same_v<std::decay_t<V>, char*>) {
            return v == nullptr ? PropertyValue{} : PropertyValue(std::string(v));
        } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
            return PropertyValue(std::string(std::string_view(v)));
        } else if constexpr (requires {
                                 v.has_value();
                                 *v;
                             }) {
            return v.has_value() ? ToValue(*v) : PropertyValue{};
        } else if constexpr (std::is_pointer_v<V>) {
            return v == nullptr ? PropertyValue{} : ToValue(*v);
        } else {
            static_assert(sizeof(V) == 0, "property type must be a number, text, or an optional of one");
        }
    }

    PropertyTable(std::string name, std::type_index type) : className(std::move(name)), type(type) {}

private:
    static PropertyTable& RegisterType(std::string_view className, std::type_index type);
    PropertyTable& AddGetter(std::string_view property, Getter getter);
    // Throws std::invalid_argument when a property is added for another class than the table's.
    void CheckType(const std::type_info& t) const;

    std::string className;
    std::type_index type;
    std::vector<std::pair<std::string, Getter>> properties;
};

} // namespace orn
