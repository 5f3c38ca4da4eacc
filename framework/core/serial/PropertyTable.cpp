/*
 * Keeps a process-wide list of property tables and searches it by class name or by type. The one
 * mutex in the registry guards both the list and the properties inside each table, so the member
 * functions Find and AddGetter take it as well. Find hands out a copy of the getter, which the
 * caller then runs without the lock.
 */
#include "framework/core/serial/PropertyTable.h"

#include <memory>
#include <mutex>
#include <stdexcept>

namespace orn {

namespace {

struct Registry {
    std::mutex mutex;
    // Tables are never removed, so pointers to them stay valid.
    std::vector<std::unique_ptr<PropertyTable>> tables;
};

Registry& TheRegistry() {
    // Built on first use, so registration from static initializers in other files does not depend
    // on their order.
    static Registry registry;
    return registry;
}

} // namespace

PropertyTable& PropertyTable::RegisterType(std::string_view className, std::type_index type) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Names are unique but types are not: one type may have tables under two names, and FindByType
    // then gives the one registered first.
    for (auto& t : r.tables) {
        if (t->className != className) continue;
        if (t->type != type)
            throw std::invalid_argument("class registered with two types: " + std::string(className));
        return *t;
    }
    r.tables.push_back(std::make_unique<PropertyTable>(std::string(className), type));
    return *r.tables.back();
}

const PropertyTable* PropertyTable::FindByName(std::string_view className) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    for (auto& t : r.tables) {
        if (t->className == className) return t.get();
    }
    return nullptr;
}

const PropertyTable* PropertyTable::FindByType(std::type_index type) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    for (auto& t : r.tables) {
        if (t->type == type) return t.get();
    }
    return nullptr;
}

PropertyTable::Getter PropertyTable::Find(std::string_view property) const {
    std::lock_guard lock(TheRegistry().mutex);
    for (const auto& [name, getter] : properties) {
        if (name == property) return getter;
    }
    return {};
}

// Getters cast a plain void pointer to the class they were added for, so a property of another
// class must be stopped here. No lock is needed, as the type is fixed at construction.
void PropertyTable::CheckType(const std::type_info& t) const {
    if (std::type_index(t) != type)
        throw std::invalid_argument("property of another class added to " + className);
}

PropertyTable& PropertyTable::AddGetter(std::string_view property, Getter getter) {
    std::lock_guard lock(TheRegistry().mutex);
    for (auto& [name, g] : properties) {
        if (name == property) {
            g = std::move(getter);
            return *this;
        }
    }
    properties.emplace_back(std::string(property), std::move(getter));
    return *this;
}

} // namespace orn
