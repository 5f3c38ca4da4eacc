#pragma once
// An in-memory asset bundle of code-built templates with scripted latency and failures, and load counts.
// - Register() makes it a source of the current host's asset layer (bundle name as given).
// - A scripted failure makes every load of that asset fail with its code until cleared.
#include "platform/engine/assets/Assets.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "tests/support/uikit/Tpl.h"
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace uikit {

class FakeBundleStore : public eng::AssetSource {
public:
    explicit FakeBundleStore(std::string bundle = "ui") : bundle_(std::move(bundle)), catalog_(bundle_) {}

    const std::string& bundle() const { return bundle_; }
    // Adds the template under its asset name ("<name>.prefab").
    void Add(const Tpl& tpl) { catalog_.Add(tpl.assetName(), tpl.Builder()); }
    void Add(std::string_view assetName, eng::TemplateBuilder b) { catalog_.Add(assetName, std::move(b)); }

    void SetLatency(int frames) { latency_ = frames; }
    void SetLatency(std::string_view assetName, int frames) { latencyOf_[std::string(assetName)] = frames; }
    void Fail(std::string_view assetName, int status) { failures_[std::string(assetName)] = status; }
    void ClearFailures() { failures_.clear(); }
    int LoadCount(std::string_view assetName) const;

    bool Knows(std::string_view bundle, std::string_view name) const override;
    eng::AssetAnswer Load(std::string_view bundle, std::string_view name) override;

    eng::TemplateCatalog& catalog() { return catalog_; }

    // Makes a store and registers it with the current host's asset layer.
    static std::shared_ptr<FakeBundleStore> Register(std::string bundle = "ui");

private:
    std::string bundle_;
    eng::TemplateCatalog catalog_;
    int latency_ = 1;
    std::map<std::string, int, std::less<>> latencyOf_;
    std::map<std::string, int, std::less<>> failures_;
    std::map<std::string, int, std::less<>> loads_;
};

} // namespace uikit
