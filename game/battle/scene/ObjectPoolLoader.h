#pragma once
// Borrows a ready instance from the named object pool and gives it back, hidden, when the actor goes.
// - Main thread only. A ready pool answers inside Load.
// - A missing parameter or an empty name: warning "load param is invalid"; no pool is asked (and none made);
//   the load is Failed and reported at once without an object.
// - OnDestroy puts back only an instance that still lives; it never destroys it.
// - An answer that arrives after the loader was destroyed goes straight back to its pool.
// - A null answer (the pool cannot make the object) marks the load Failed, warns once naming the template
//   ("effect load failed:<name>") and is reported without an object.
#include <string>

#include "framework/core/scene/ActorLoader.h"

namespace skarn {

class ObjectPoolLoaderParam : public orn::ActorLoaderParam {
public:
    explicit ObjectPoolLoaderParam(std::string name = {}) : resName(std::move(name)) {}
    std::string resName;
};

class ObjectPoolLoader : public orn::ActorLoader {
public:
    std::string ID() const override { return "ObjectPoolLoader"; }
    void Load(const ObjectPoolLoaderParam* param);
    void OnDestroy() override;
    const std::string& ResName() const { return resName_; }
    bool Failed() const { return failed_; }

private:
    std::string resName_;
    bool destroyed_ = false;
    bool failed_ = false;
};

// Declared for completeness: holds nothing and does nothing.
class MultipleGoLoader {
public:
    MultipleGoLoader() = default;
};

} // namespace skarn
