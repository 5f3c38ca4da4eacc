/*
 * Lends a pooled instance to an actor and returns it when the actor ends. Load asks the pool
 * service and passes the answer to LoadFinish, while OnDestroy puts the instance back under the
 * name stored by Load.
 */
#include "game/battle/scene/ObjectPoolLoader.h"

#include "framework/core/log/Logger.h"
#include "game/services/ObjectPoolService.h"
#include "game/services/ServiceHelper.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

void ObjectPoolLoader::Load(const ObjectPoolLoaderParam* param) {
    if (param == nullptr || param->resName.empty()) {
        // Nothing will ever arrive: the actor hears of the failure now, so that it can end.
        orn::Logger::LogWarning("load param is invalid");
        failed_ = true;
        LoadFinish(nullptr, 0);
        return;
    }
    resName_ = param->resName;
    // Clears the mark of an earlier OnDestroy, so that a reused loader accepts its answer.
    destroyed_ = false;
    auto* svc = ServiceHelper::ObjectPoolService();
    if (svc == nullptr) {
        return;
    }
    eng::Weak<eng::Tracked> self(this);
    svc->Get(
        resName_,
        [self, this](const std::string& name, eng::SceneObject* go) {
            // The weak check must come first, since destroyed_ is read through this. The branch
            // below uses the callback's name, not resName_, because the loader may no longer
            // exist.
            if (self.Get() != nullptr && !destroyed_) {
                failed_ = go == nullptr;
                if (failed_) orn::Logger::LogWarning("effect load failed:{0}", resName_);
                LoadFinish(go, 0);
            } else if (go != nullptr) {
                if (auto* s = ServiceHelper::ObjectPoolService()) {
                    s->Put(name, go);
                }
            }
        },
        false);
}

void ObjectPoolLoader::OnDestroy() {
    destroyed_ = true;
    eng::SceneObject* go = Go(); // null once the instance was destroyed (the stage's containers go first)
    auto* svc = ServiceHelper::ObjectPoolService();
    if (svc != nullptr && go != nullptr) {
        svc->Put(resName_, go);
    }
    // Drops the finish callback, so nothing it captured is kept or called later.
    SetLoadFinishFunc(nullptr);
}

} // namespace skarn
