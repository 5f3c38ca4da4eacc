/*
 * Answers asset requests in two stages: GetAssetAsync checks, counts and queues a request, and
 * Update later hands finished ones to their listeners with a shared handle or an error code.
 * Requests still queued at shutdown are dropped without an answer.
 */
#include "tests/support/ui/FakeResMgr.h"

#include "framework/core/log/Logger.h"

namespace orn::testing {

void KeepHeldHandles(const std::map<std::string, std::shared_ptr<FakeAssetRef>>& handles) {
    // Never freed: holders may release during exit.
    static auto* held = new std::vector<std::shared_ptr<FakeAssetRef>>();
    for (const auto& [name, h] : handles)
        if (h->RefCount() > 0) held->push_back(h);
}

FakeResMgr::~FakeResMgr() {
    KeepHeldHandles(handles_);
}

void FakeResMgr::GetAssetAsync(const std::string& name, AssetListener listener) {
    if (!ready_) return;
    if (name.empty()) {
        Logger::LogWarning("asset name is empty");
        return;
    }
    // Counts requests for unindexed assets too, but not those dropped above for an empty name or
    // an unready manager.
    ++requests_[name];
    auto it = index_.find(name);
    if (it == index_.end()) {
        Logger::LogWarning("no bundle for asset: " + name);
        if (listener) listener(name, nullptr, -1);
        return;
    }
    Pending p;
    auto alias = aliases_.find(name);
    // Only the answer's name changes: the failure lookup and the load below still use the
    // requested name.
    p.name = alias != aliases_.end() ? alias->second : name;
    p.listener = std::move(listener);
    if (auto f = failures_.find(name); f != failures_.end()) {
        p.failure = f->second;
    } else {
        p.request = eng::Assets::LoadAsync(it->second, name);
    }
    pending_.push_back(std::move(p));
}

void FakeResMgr::Update() {
    if (pending_.empty()) return;
    // Finished requests leave the queue before a listener runs, because a listener may call
    // GetAssetAsync, which appends to pending_ and would invalidate the iterators.
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->request == nullptr || it->request->isDone) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (Pending& p : due) {
        int err = p.failure;
        std::shared_ptr<FakeAssetRef> handle;
        if (err == 0) {
            if (p.request->status != eng::ASSET_OK || p.request->asset == nullptr) {
                // A failed load reports its own status; a load that succeeds without an asset
                // reports -2.
                err = p.request->status != eng::ASSET_OK ? p.request->status : -2;
            } else {
                auto& h = handles_[p.name];
                if (!h) h = std::make_shared<FakeAssetRef>(p.name, p.request->asset);
                handle = h;
            }
        }
        // Holds the handle while the listener runs. On a first load the count goes 0 to 1, to 2 if
        // the listener adds a reference, and back to 1 below; without one it returns to 0.
        if (handle) handle->AddRef();
        if (p.listener) {
            try {
                p.listener(p.name, handle.get(), err);
            } catch (const std::exception& ex) {
                Logger::LogException(ex);
            }
        }
        if (handle) handle->Release();
    }
}

void FakeResMgr::Shutdown() {
    pending_.clear();
    ready_ = false;
}

int FakeResMgr::RefCount(const std::string& assetName) const {
    auto it = handles_.find(assetName);
    return it == handles_.end() ? 0 : it->second->RefCount();
}

int FakeResMgr::RequestCount(const std::string& assetName) const {
    auto it = requests_.find(assetName);
    return it == requests_.end() ? 0 : it->second;
}

} // namespace orn::testing
