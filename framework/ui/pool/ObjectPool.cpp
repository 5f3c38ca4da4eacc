/*
 * Builds clones from one template, lends them out and takes them back for reuse. A clone keeps a
 * fixed index in clones_ until Release; cloneIndex_ finds that index by address, and unused_ is a
 * stack of the idle indices. With LoadAsset, Load must be called and its answer fills the pool
 * through OnLoadRes; with Cache the constructor fills it. Get pops an index and marks the clone
 * used, and Put reverses both.
 */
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

// The clones are made here at once, so Get works without Load. isReady_ stays false, as only
// OnLoadRes sets it.
ObjectPool::ObjectPool(eng::SceneObject* cached, std::int32_t capacity, eng::SceneObject* root,
                       HideType hideType)
    : strategy_(Strategy::Cache), cached_(cached), capacity_(capacity), root_(root), hideType_(hideType) {
    for (std::int32_t i = 0; i < capacity_; ++i) {
        eng::SceneObject* c = CreateClone();
        if (c == nullptr) break;
        unused_.push_back(AddClone(c));
    }
}

ObjectPool::~ObjectPool() {
    Release();
}

void ObjectPool::Load() {
    IAssetSource& src = IAssetSource::Current();
    // The null source is told apart by its address. The pool then stays unready, and Load can be
    // called again later.
    if (&src == &NullAssetSource::Instance()) {
        Logger::LogWarning("no resource manager to load pool asset: {0}", resName_);
        return;
    }
    std::weak_ptr<int> alive = alive_;
    src.GetAssetAsync(resName_, [this, alive](const std::string& name, IAssetHandle* a, int err) {
        // The lambda holds this as a bare pointer, so the token is checked before a member is
        // touched.
        if (alive.expired()) return;
        OnLoadRes(name, a, err);
    });
}

void ObjectPool::AddLoadCallback(LoadCallback cb) {
    if (cb) loadCallback_.push_back(std::move(cb));
}

// Raises the number of clones OnLoadRes will make. Once the pool is ready that loop has begun, so
// the call does nothing.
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
        unused_.push_back(AddClone(c));
        // The clone is already listed as idle when the callbacks see it. An exception from one
        // callback is logged and the others still run.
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

// "ui/Toast.prefab" becomes "ui/Toast". The search resumes at p because the erase moved the rest
// of the string there; an occurrence in the middle of the name is removed too.
std::string ObjectPool::CloneName(std::string_view resName) {
    std::string out(resName);
    for (std::size_t p = out.find(TEMPLATE_EXT); p != std::string::npos; p = out.find(TEMPLATE_EXT, p))
        out.erase(p, TEMPLATE_EXT.size());
    return out;
}

// Makes a clone under root_, named and hidden but not yet listed: the caller must pass it to
// AddClone, or Put will not know it. If the root has been destroyed, the clone is made without a
// parent.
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
    // This is the world position, so parking does not depend on the parent. Show does not move the
    // clone back; whoever calls Get has to place it.
    go.transform()->SetPosition({0.0f, FAR_AWAY, 0.0f});
    if (hideType_ == HideType::Deactive) go.SetActive(false);
}

void ObjectPool::Show(eng::SceneObject& go) const {
    if (hideType_ == HideType::Deactive) go.SetActive(true);
}

std::size_t ObjectPool::AddClone(eng::SceneObject* go) {
    clones_.push_back({eng::Weak<eng::SceneObject>(go), false});
    // A clone destroyed from outside may have left its address behind: the new one takes it over.
    cloneIndex_[go] = clones_.size() - 1;
    return clones_.size() - 1;
}

// With capacity 2 and both clones handed out, a third Get makes another clone and the capacity
// becomes 3.
eng::SceneObject* ObjectPool::Get(bool show) {
    // Clones destroyed from outside are dropped on the way.
    while (!unused_.empty() && clones_[unused_.back()].obj.Get() == nullptr)
        unused_.pop_back();
    if (unused_.empty()) {
        eng::SceneObject* c = CreateClone();
        if (c == nullptr) return nullptr;
        unused_.push_back(AddClone(c));
        ++capacity_;
    }
    // The reference is taken after AddClone, whose push_back may move the vector's storage.
    Clone& clone = clones_[unused_.back()];
    unused_.pop_back();
    eng::SceneObject* go = clone.obj.Get();
    clone.used = true;
    ++usedCount_;
    if (show) Show(*go);
    return go;
}

void ObjectPool::Put(eng::SceneObject* go) {
    if (go == nullptr) return;
    const std::size_t* at = cloneIndex_.try_get(go);
    if (at == nullptr) return;
    const std::size_t i = *at;
    Clone& clone = clones_[i];
    // Not handed out, or a destroyed clone's address now used by another object.
    if (!clone.used || clone.obj.Get() != go) return;
    clone.used = false;
    --usedCount_;
    eng::SceneObject* root = root_.Get();
    // The parent changes before Hide, because keeping the local values under a new parent would
    // shift a world position set earlier.
    if (root != nullptr && go->transform()->parent() != root->transform())
        go->transform()->SetParent(root->transform(), false);
    Hide(*go);
    unused_.push_back(i);
}

void ObjectPool::Release() {
    // Handed-out clones first, then the idle ones.
    std::vector<eng::Weak<eng::SceneObject>> all;
    all.reserve(clones_.size());
    for (Clone& c : clones_)
        if (c.used) all.push_back(std::move(c.obj));
    for (std::size_t i : unused_)
        if (!clones_[i].used) all.push_back(std::move(clones_[i].obj));
    // The lists are emptied before Destroy, so a Put made while an object goes down finds nothing
    // to change.
    clones_.clear();
    cloneIndex_.clear();
    unused_.clear();
    usedCount_ = 0;
    for (auto& w : all)
        if (eng::SceneObject* go = w.Get()) eng::Destroy(go);
    if (asset_) {
        asset_->Release();
        asset_ = nullptr;
    }
    isReady_ = false;
}

} // namespace orn
