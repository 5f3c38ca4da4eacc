#pragma once
// A resource manager for interface tests: fills the application's resource slot and, as its asset source,
// answers the frames' asset requests from the engine's asset layer (e.g. the kit's in-memory bundle store).
// - Main thread only. Like the real one: nothing is answered while not ready (it becomes ready in Start,
//   or by SetReady); an empty name warns "asset name is empty" and is dropped; an asset no bundle names
//   warns "no bundle for asset: " and is answered at once with -1; everything else is answered in a later
//   Update (the application's per-frame pass), never inside GetAssetAsync.
// - One shared handle per asset name. Its count is the holders' references; the manager holds a creation
//   reference only while the listeners of a load run. Like the real one, a handle still referenced when the
//   manager goes stays valid (the application destroys its resource slot before the interface).
// - Scripted failures: Fail(name, code) answers that asset's requests with (name, null, code).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/AppSlots.h"
#include "framework/core/assets/AssetSource.h"
#include "platform/engine/assets/Assets.h"

namespace orn::testing {

class FakeAssetRef : public IAssetHandle {
public:
    FakeAssetRef(std::string name, eng::Object* asset) : name_(std::move(name)), asset_(asset) {}
    eng::Object* Asset() const override { return asset_; }
    const std::string& Name() const override { return name_; }
    int RefCount() const override { return refs_; }
    void AddRef() override { ++refs_; }
    void Release() override {
        if (refs_ > 0) --refs_;
    }

private:
    std::string name_;
    eng::Object* asset_;
    int refs_ = 0;
};

// Keeps the handles that still have references alive for good: their holders may outlive the fake that
// made them (the handle is a raw pointer valid while referenced).
void KeepHeldHandles(const std::map<std::string, std::shared_ptr<FakeAssetRef>>& handles);

class FakeResMgr : public IResSlot, public IAssetSource {
public:
    FakeResMgr() = default;
    ~FakeResMgr() override;

    void Start() override { ready_ = true; }
    void Update() override;
    void Shutdown() override;

    void SetReady(bool ready) { ready_ = ready; }
    bool IsReady() const { return ready_; }
    // The index: which bundle holds the asset.
    void AddAsset(const std::string& assetName, const std::string& bundle = "ui") {
        index_[assetName] = bundle;
    }
    void Fail(const std::string& assetName, int code) { failures_[assetName] = code; }
    void ClearFailures() { failures_.clear(); }
    // The answer to a request for `assetName` names `answerName` instead (a mixed-up loader).
    void AnswerAs(const std::string& assetName, const std::string& answerName) { aliases_[assetName] = answerName; }

    IAssetSource& AssetSource() override { return *this; }
    void GetAssetAsync(const std::string& name, AssetListener listener) override;

    // Current count of the asset's shared handle (0 when never loaded).
    int RefCount(const std::string& assetName) const;
    // The asset's handle kept alive for a test that looks at it after the manager is gone (null when never
    // loaded).
    std::shared_ptr<const FakeAssetRef> SharedHandle(const std::string& assetName) const {
        auto it = handles_.find(assetName);
        return it == handles_.end() ? nullptr : it->second;
    }
    int RequestCount(const std::string& assetName) const;
    std::size_t PendingCount() const { return pending_.size(); }

private:
    struct Pending {
        std::string name;
        AssetListener listener;
        eng::AssetRequest request; // null for a scripted failure
        int failure = 0;
    };
    bool ready_ = false;
    std::map<std::string, std::string> index_;
    std::map<std::string, int> failures_;
    std::map<std::string, std::string> aliases_;
    std::map<std::string, int> requests_;
    std::map<std::string, std::shared_ptr<FakeAssetRef>> handles_;
    std::vector<Pending> pending_;
};

} // namespace orn::testing
