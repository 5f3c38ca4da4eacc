/*
 * Ties each asynchronous load to a creator object that holds the script function. The static list
 * owns the creators and the completion has only a weak pointer, so Clear drops the waiting
 * callbacks without cancelling the requests themselves.
 */
#include "game/startup/script/LuaAssetLoader.h"

#include <algorithm>

#include "framework/core/assets/AssetSource.h"
#include "framework/core/log/Logger.h"

namespace skarn {

std::vector<LuaAssetLoader::CreatorPtr>& LuaAssetLoader::creatorDic() {
    static std::vector<CreatorPtr> dic;
    return dic;
}

void LuaAssetLoader::LoadAsset(const std::string& name, LuaRefPtr callback) {
    auto c = std::make_shared<AssetCreator>();
    c->Name = name;
    c->LuaCB = std::move(callback);
    // Listed before the request, so a source that answers at once already finds the creator in
    // OnLoadFinish.
    creatorDic().push_back(c);
    std::weak_ptr<AssetCreator> weak = c;
    orn::IAssetSource::Current().GetAssetAsync(
        name, [weak, name](const std::string& n, orn::IAssetHandle* h, int e) {
            if (auto live = weak.lock()) {
                live->OnLoadFinish(n, h, e);
                return;
            }
            orn::Logger::LogWarning("missing creator: {0}", name);
        });
}

void LuaAssetLoader::AssetCreator::OnLoadFinish(const std::string& name, orn::IAssetHandle* asset, int err) {
    auto& dic = creatorDic();
    // Compared by address, not name, because the same asset may be requested twice with different
    // callbacks.
    const bool listed =
        std::any_of(dic.begin(), dic.end(), [this](const CreatorPtr& p) { return p.get() == this; });
    if (!listed) {
        orn::Logger::LogWarning("missing creator: {0}", name);
        return;
    }
    if (!LuaCB || !LuaCB->Alive()) return; // its machine is gone: nothing to call
    LuaRefPtr cb = LuaCB;                  // the callback may clear the list (and this creator with it)
    // The error number is passed on unchecked, so the script function must test it.
    LuaVM::CallResult r = cb->Call({std::any(name), std::any(asset), std::any(err)});
    if (!r.ok) orn::Logger::LogError("lua asset callback failed: {0}", r.error);
}

void LuaAssetLoader::Clear() {
    creatorDic().clear();
}

} // namespace skarn
