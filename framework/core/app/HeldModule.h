#pragma once
// A module of the game manager looked up by type once and held until its registries change: for per-frame
// code. The game manager's header is needed where Get is called.
#include <cstdint>
#include <type_traits>

namespace orn {

class GameMgr;
class Service;
class Model;
class View;

template <typename T, typename Mgr = GameMgr> class HeldModule {
public:
    T* Get(const Mgr& gm) {
        if (&gm != gm_ || gm.ModulesVersion() != version_) {
            gm_ = &gm;
            version_ = gm.ModulesVersion();
            if constexpr (std::is_base_of_v<Service, T>)
                module_ = gm.template GetService<T>();
            else if constexpr (std::is_base_of_v<Model, T>)
                module_ = gm.template GetModel<T>();
            else if constexpr (std::is_base_of_v<View, T>)
                module_ = gm.template GetView<T>();
            else
                module_ = gm.template GetController<T>();
        }
        return module_;
    }

private:
    const Mgr* gm_ = nullptr;
    std::uint64_t version_ = 0;
    T* module_ = nullptr;
};

} // namespace orn
