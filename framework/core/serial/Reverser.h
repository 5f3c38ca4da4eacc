#pragma once
// A comparer that orders objects by one named property, ascending or descending.
// - The property is read through the class's PropertyTable; an unknown class or property, or a class that
//   is not T's, fails when the comparer is built (std::invalid_argument), never while comparing.
// - T is the object type itself, or a raw or shared pointer to it; a null pointer reads as a null value.
// - Ordering: a null value first; numbers by value; text ordinally after simple case folding.
// - Compare gives <0, 0 or >0; operator() is the "less" of std::sort. Const operations; any thread once
//   built.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "framework/core/serial/PropertyTable.h"

namespace orn {

struct ReverserInfo {
    enum class Direction { ASC = 0, DESC = 1 };
    // Carried for callers; not used by the comparison.
    enum class Target { CUSTOMER = 0, FORM = 1, FIELD = 2, SERVER = 3 };

    std::string name;
    Direction direction = Direction::ASC;
    Target target = Target::CUSTOMER;
};

// Null before everything, then numbers by value (NaN first among them), then text (case-folded, ordinal).
int ComparePropertyValues(const PropertyValue& a, const PropertyValue& b);
// Ordinal comparison of two UTF-8 texts after simple case folding of Latin, Greek and Cyrillic letters.
int CompareTextIgnoreCase(std::string_view a, std::string_view b);

namespace detail {

template <typename T> struct ReverserObject {
    using Object = T;
    static const Object* Get(const T& t) { return &t; }
};
template <typename E> struct ReverserObject<E*> {
    using Object = std::remove_const_t<E>;
    static const Object* Get(E* t) { return t; }
};
template <typename E> struct ReverserObject<std::shared_ptr<E>> {
    using Object = std::remove_const_t<E>;
    static const Object* Get(const std::shared_ptr<E>& t) { return t.get(); }
};

} // namespace detail

template <typename T> class Reverser {
    using Access = detail::ReverserObject<T>;
    using Object = typename Access::Object;

public:
    using Direction = ReverserInfo::Direction;

    // With a type, which must be the object type of T.
    Reverser(std::type_index type, std::string name, Direction direction)
        : Reverser(PropertyTable::FindByType(type), type.name(), std::move(name), direction) {}
    // With an object, whose actual type is taken.
    Reverser(const T& t, std::string name, Direction direction)
        : Reverser(ActualType(t), std::move(name), direction) {}
    // With the full name the class was registered under.
    Reverser(std::string_view className, std::string name, Direction direction)
        : Reverser(PropertyTable::FindByName(className), className, std::move(name), direction) {}

    const ReverserInfo& Info() const { return info; }
    std::type_index Type() const { return type; }

    int Compare(const T& t1, const T& t2) const {
        PropertyValue a = Read(t1);
        PropertyValue b = Read(t2);
        if (info.direction == Direction::DESC) std::swap(a, b);
        return ComparePropertyValues(a, b);
    }
    bool operator()(const T& t1, const T& t2) const { return Compare(t1, t2) < 0; }

private:
    Reverser(const PropertyTable* table, std::string_view className, std::string name, Direction direction)
        : type(typeid(Object)) {
        if (table == nullptr) throw std::invalid_argument("class not found: " + std::string(className));
        if (table->Type() != std::type_index(typeid(Object)))
            throw std::invalid_argument("class " + table->ClassName() + " does not match the compared type");
        getter = table->Find(name);
        if (!getter) throw std::invalid_argument("property not found: " + table->ClassName() + "." + name);
        info.name = std::move(name);
        info.direction = direction;
    }

    static std::type_index ActualType(const T& t) {
        const Object* o = Access::Get(t);
        if (o == nullptr) return std::type_index(typeid(Object));
        return std::type_index(typeid(*o));
    }

    PropertyValue Read(const T& t) const {
        const Object* o = Access::Get(t);
        return o == nullptr ? PropertyValue{} : getter(o);
    }

    std::type_index type;
    ReverserInfo info;
    PropertyTable::Getter getter;
};

} // namespace orn
