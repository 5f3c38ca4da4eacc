#pragma once
// The prefab an aim instructor shows: asked for when the component starts, its template held (one
// reference) while the instance lives, given back when the component goes. Main thread only.
#include <string>
#include <string_view>

#include "framework/core/app/SafeAction.h"
#include "framework/core/assets/AssetSource.h"

namespace eng {
class SceneObject;
}

namespace skarn {

class InstructorPrefab {
public:
    InstructorPrefab() = default;
    ~InstructorPrefab() { Release(); }
    InstructorPrefab(const InstructorPrefab&) = delete;
    InstructorPrefab& operator=(const InstructorPrefab&) = delete;

    // Asks the asset source for `name`; the answer goes to `loaded`, bound weakly to `owner`.
    template <class Owner>
    static void Request(Owner* owner, std::string_view name,
                        void (Owner::*loaded)(const std::string&, orn::IAssetHandle*, int)) {
        orn::IAssetSource::Current().GetAssetAsync(
            std::string(name), orn::SafeAction::Wrap<const std::string&, orn::IAssetHandle*, int>(
                                   owner, [owner, loaded](const std::string& n, orn::IAssetHandle* h, int err) {
                                       (owner->*loaded)(n, h, err);
                                   }));
    }

    // An instance of the handle's template, the template held from now; null, holding nothing, for no
    // handle or an asset that is no scene object.
    eng::SceneObject* Instantiate(orn::IAssetHandle* handle);
    // Gives the held template back; again is harmless.
    void Release();
    const orn::IAssetHandle* Handle() const { return handle_; }

private:
    orn::IAssetHandle* handle_ = nullptr;
};

} // namespace skarn
