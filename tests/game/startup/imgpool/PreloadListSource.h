#pragma once
// Preload lists for the image-pool preloader's tests: text assets by name, answered when the test says so.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/assets/AssetSource.h"
#include "framework/core/assets/BuiltinText.h"
#include "tests/support/ui/FakeResMgr.h"

namespace skarn::test {

// Preload lists by name, answered on Answer(): text, a scripted error, or -1 for an unknown name.
class ListSource : public orn::IAssetSource {
public:
    ~ListSource() override { orn::testing::KeepHeldHandles(handles_); }
    void Set(const std::string& name, std::string text) {
        assets_[name] = std::make_unique<orn::TextAsset>(std::move(text));
    }
    void Fail(const std::string& name, int code) { failures_[name] = code; }
    void GetAssetAsync(const std::string& name, orn::AssetListener listener) override {
        ++requests[name];
        pending_.emplace_back(name, std::move(listener));
    }
    void Answer() {
        auto due = std::move(pending_);
        pending_.clear();
        for (auto& [name, l] : due) {
            if (auto f = failures_.find(name); f != failures_.end()) {
                l(name, nullptr, f->second);
                continue;
            }
            auto a = assets_.find(name);
            if (a == assets_.end()) {
                l(name, nullptr, -1);
                continue;
            }
            auto& h = handles_[name];
            if (!h) h = std::make_shared<orn::testing::FakeAssetRef>(name, a->second.get());
            l(name, h.get(), 0);
        }
    }
    std::map<std::string, int> requests;

private:
    std::map<std::string, std::unique_ptr<orn::TextAsset>> assets_;
    std::map<std::string, int> failures_;
    std::map<std::string, std::shared_ptr<orn::testing::FakeAssetRef>> handles_;
    std::vector<std::pair<std::string, orn::AssetListener>> pending_;
};

} // namespace skarn::test
