#include "framework/ui/pool/ObjectPool.h"

#include "framework/core/log/Logger.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace orn {

ObjectPool::ObjectPool(std::string resName, std::int32_t capacity, eng::SceneObject* root, HideType hideType,
                       LoadCallback loadCallback)
    : strategy_(Strategy::LoadAsset), resName_(std::move(resName)), capacity_(capacity), root_(root),
      hideType_(hideType) {
    if (loadCallback) loadCallback_.push_back(std::move(loadCallback));
}

ObjectPool::ObjectPool(eng::SceneObject* cached, std::int32_t capacity, eng::SceneObject* root,
                       HideType hideType)
    : strategy_(Strategy::Cache), cached_(cached), capacity_(capacity), root_(root), hideType_(hideType) {
    for (std::int32_t i = 0; i < capacity_; ++i) {
        eng::SceneObject* c = CreateClone();
        if (c == nullptr) break;
        unused_.emplace_back(c);
    }
}

ObjectPool::~ObjectPool() {
    Release();
}

void ObjectPool::Load() {
    IAssetSource& src = IAssetSource::Current();
    if (&src == &NullAssetSource::Instance()) {
        Logger::LogWarning("no resource manager to load pool asset: {0}", resName_);
        return;
    }
    std::weak_ptr<int> alive = alive_;
    src.GetAssetAsync(resName_, [this, alive](const std::string& name, IAssetHandle* a, int err) {
        if (alive.expired()) return;
        OnLoadRes(name, a, err);
    });
}

void ObjectPool::AddLoadCallback(LoadCallback cb) {
    if (cb) loadCallback_.push_back(std::move(cb));
}

void ObjectPool::AddCapacityBeforeReady() {
    if (!isReady_) ++capacity_;
}

void ObjectPool::OnLoadRes(const std::string& name, IAssetHandle* assetRef, int err) {
    (void)err;
    if (name != resName_) {
        Logger::LogWarning("res name conflict");
        return;
    }
    if (!assetRef || dynamic_cast<eng::SceneObject*>(assetRef->Asset()) == nullptr) {
        Logger::LogWarning("load go is null:{0}", name);
        return;
    }
    // A repeated answer replaces the held reference; taken first as it may be the same handle.
    assetRef->AddRef();
    if (asset_) asset_->Release();
    asset_ = assetRef;
    isReady_ = true;
    // Callbacks may touch the pool; run them over a moved-out list.
    std::vector<LoadCallback> callbacks = std::move(loadCallback_);
    loadCallback_.clear();
    for (std::int32_t i = 0; i < capacity_; ++i) {
        eng::SceneObject* c = CreateClone();
        if (c == nullptr) break;
        unused_.emplace_back(c);
        for (const LoadCallback& cb : callbacks) {
            try {
                cb(resName_, c);
            } catch (const std::exception& ex) {
                Logger::LogException(ex, "pool load callback failed: {0}", resName_);
            } catch (...) {
                Logger::LogError("pool load callback failed: {0}", resName_);
            }
        }
    }
}

std::string ObjectPool::CloneName(std::string_view resName) {
    std::string out(resName);
    for (std::size_t p = out.find(TEMPLATE_EXT); p != std::string::npos; p = out.find(TEMPLATE_EXT, p))
        out.erase(p, TEMPLATE_EXT.size());
    return out;
}

eng::SceneObject* ObjectPool::CreateClone() {
    eng::SceneObject* src = nullptr;
    std::string name;
    if (strategy_ == Strategy::LoadAsset) {
        src = asset_ ? dynamic_cast<eng::SceneObject*>(asset_->Asset()) : nullptr;
        name = CloneName(resName_);
    } else {
        src = cached_.Get();
        if (src != nullptr) name = src->name();
    }
    if (src == nullptr) {
        Logger::LogError("no src to clone!");
        return nullptr;
    }
    eng::SceneObject* root = root_.Get();
    eng::SceneObject* clone = eng::Instantiate(src, root != nullptr ? root->transform() : nullptr, false);
    if (clone == nullptr) {
        Logger::LogError("no src to clone!");
        return nullptr;
    }
    clone->SetName(name);
    clone->transform()->SetLocalPosition({0.0f, 0.0f, 0.0f});
    Hide(*clone);
    return clone;
}

void ObjectPool::Hide(eng::SceneObject& go) const {
    go.transform()->SetPosition({0.0f, FAR_AWAY, 0.0f});
    if (hideType_ == HideType::Deactive) go.SetActive(false);
}

void ObjectPool::Show(eng::SceneObject& go) const {
    if (hideType_ == HideType::Deactive) go.SetActive(true);
}

void ObjectPool::AddUsed(eng::SceneObject* go) {
    usedIndex_[go] = used_.size();
    used_.emplace_back(go);
}

eng::SceneObject* ObjectPool::Get(bool show) {
    // Clones destroyed from outside are dropped on the way.
    while (!unused_.empty() && unused_.back().Get() == nullptr)
        unused_.pop_back();
    if (unused_.empty()) {
        eng::SceneObject* c = CreateClone();
        if (c == nullptr) return nullptr;
        unused_.emplace_back(c);
        ++capacity_;
    }
    eng::SceneObject* go = unused_.back().Get();
    unused_.pop_back();
    if (show) Show(*go);
    AddUsed(go);
    return go;
}

void ObjectPool::Put(eng::SceneObject* go) {
    if (go == nullptr) return;
    auto it = usedIndex_.find(go);
    if (it == usedIndex_.end()) return;
    std::size_t i = it->second;
    if (used_[i].Get() != go) return; // a stale entry of a destroyed clone at the same address
    usedIndex_.erase(it);
    if (i + 1 != used_.size()) {
        used_[i] = std::move(used_.back());
        if (eng::SceneObject* moved = used_[i].Get()) usedIndex_[moved] = i;
    }
    used_.pop_back();
    eng::SceneObject* root = root_.Get();
    if (root != nullptr && go->transform()->parent() != root->transform())
        go->transform()->SetParent(root->transform(), false);
    Hide(*go);
    unused_.emplace_back(go);
}

void ObjectPool::Release() {
    for (auto* list : {&used_, &unused_}) {
        for (auto& w : *list)
            if (eng::SceneObject* go = w.Get()) eng::Destroy(go);
        list->clear();
    }
    usedIndex_.clear();
    if (asset_) {
        asset_->Release();
        asset_ = nullptr;
    }
    isReady_ = false;
}

} // namespace orn
