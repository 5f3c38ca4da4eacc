#pragma once
// Asynchronous asset loading with a script function as the callback (name, handle, error number).
// - creatorDic lists the pending and finished loads until Clear; a load that ends after Clear logs
//   "missing creator: <name>" and calls nothing.
// - Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "game/startup/script/LuaValue.h"

namespace orn {
class IAssetHandle;
}

namespace skarn {

class LuaAssetLoader {
public:
    struct AssetCreator {
        std::string Name;
        LuaRefPtr LuaCB;
        orn::IAssetHandle* Asset = nullptr; // stays empty
        void OnLoadFinish(const std::string& name, orn::IAssetHandle* asset, int err);
    };
    using CreatorPtr = std::shared_ptr<AssetCreator>;

    static void LoadAsset(const std::string& name, LuaRefPtr callback);
    static void Clear();
    static std::vector<CreatorPtr>& creatorDic();
};

} // namespace skarn
