#pragma once
// A fixture for interface tests: a fresh test host, the kit's built-ins and an in-memory bundle store "ui",
// and a running application whose resource slot is a FakeResMgr and whose game manager owns a real GUIMgr.
// The application is driven by the host: its Update in the host's update phase, OnGUI in the GUI pass.
// - Prepare(config) builds the layers; TestLayers() gives a small configuration (names "stack", "multi",
//   "single", "modal", "clickout").
// - AddScreen registers a template with the store and the fake's index under "<name>.prefab".
// - Header-only, so that this library does not need the core test support (absent from release builds);
//   tests using it link orn_core_testsupport.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/AppFactory.h"
#include "framework/ui/frames/GUIAppFactory.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "platform/engine/host/Host.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/FakeBundleStore.h"
#include "tests/support/uikit/Tpl.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace orn::testing {

class GuiFixture : public CoreFixture {
public:
    // Makes the application's socket manager (none by default): tests on a real stream connection pass one.
    using SockMgrMaker = std::function<std::unique_ptr<IManagerSlot>()>;

protected:
    explicit GuiFixture(SockMgrMaker sockets = {});
    ~GuiFixture() override;
    // Shuts the application down while the test's own members (journals captured by handlers) still live.
    void TearDown() override;

    GUIMgr& gui() { return *GUIMgr::Instance(); }
    GUIFrameMgr& fm() { return gui().GUIFrameMgr(); }
    FakeResMgr& res() { return *res_; }
    uikit::FakeBundleStore& store() { return *store_; }

    void AddScreen(const uikit::Tpl& tpl);
    // A configuration built in code; the fixture keeps it alive.
    GUIFrameLayerConfig& MakeConfig(const std::vector<GUIFrameLayer>& layers);
    static std::vector<GUIFrameLayer> TestLayers();
    void Prepare(const GUIFrameLayerConfig& config) { fm().Prepare(config); }
    void PrepareTestLayers() { Prepare(MakeConfig(TestLayers())); }
    GUIFrameLayer* Layer(const std::string& name) { return fm().GetGUIFrameLayer(name); }

    GUIFrameInfoPtr Info(const std::string& id, const std::string& layer,
                         std::shared_ptr<GUIFrameLogic> logic = nullptr,
                         GUIFrameClosedType closed = GUIFrameClosedType::OutOfScreen);

    // Warning lines with the logger's prefix taken off.
    std::vector<std::string> Warnings() const;

private:
    std::shared_ptr<uikit::FakeBundleStore> store_;
    FakeResMgr* res_ = nullptr;
    std::vector<std::unique_ptr<GUIFrameLayerConfig>> configs_;
};

namespace detail {

class GuiAppFactory : public AppFactory {
public:
    GuiAppFactory(FakeResMgr*& res, GuiFixture::SockMgrMaker sockets)
        : res_(res), sockets_(std::move(sockets)) {}
    std::unique_ptr<IResSlot> MakeResMgr(IDownloadSlot&) override {
        auto r = std::make_unique<FakeResMgr>();
        res_ = r.get();
        return r;
    }
    std::unique_ptr<IGUIMgr> MakeGUIMgr() override { return MakeGUIMgrSlot(); }
    std::unique_ptr<IManagerSlot> MakeSockMgr() override {
        return sockets_ ? sockets_() : AppFactory::MakeSockMgr();
    }

private:
    FakeResMgr*& res_;
    GuiFixture::SockMgrMaker sockets_;
};

} // namespace detail

inline GuiFixture::GuiFixture(SockMgrMaker sockets) {
    guikit::RegisterGuiBuiltins();
    store_ = uikit::FakeBundleStore::Register("ui");
    App::AppConfig conf;
    conf.Factory = std::make_shared<detail::GuiAppFactory>(res_, std::move(sockets));
    App::Start(std::move(conf));
    eng::Host& host = eng::Host::Current();
    host.AddPhaseHook(eng::Phase::Update, [] {
        if (App* app = App::Instance()) app->Update();
    });
    host.AddPhaseHook(eng::Phase::OnGUI, [] {
        if (App* app = App::Instance()) app->OnGUI();
    });
}

inline GuiFixture::~GuiFixture() {
    App::Destroy();
    configs_.clear();
}

inline void GuiFixture::TearDown() {
    App::Destroy();
}

inline void GuiFixture::AddScreen(const uikit::Tpl& tpl) {
    store_->Add(tpl);
    res_->AddAsset(tpl.assetName(), store_->bundle());
}

inline GUIFrameLayerConfig& GuiFixture::MakeConfig(const std::vector<GUIFrameLayer>& layers) {
    auto conf = std::make_unique<GUIFrameLayerConfig>();
    for (const auto& l : layers)
        conf->Layers.push_back(std::make_shared<GUIFrameLayer>(l));
    configs_.push_back(std::move(conf));
    return *configs_.back();
}

inline std::vector<GUIFrameLayer> GuiFixture::TestLayers() {
    auto make = [](const char* name, int order, bool stack, bool multi) {
        GUIFrameLayer l;
        l.SetName(name);
        l.Order = order;
        l.StackControl = stack;
        l.AllowMulti = multi;
        l.Mode = GUIRenderMode::ScreenSpaceCamera;
        l.TopMode = GUIRenderMode::ScreenSpaceCamera;
        return l;
    };
    GUIFrameLayer stack = make("stack", 1, true, false);
    GUIFrameLayer multi = make("multi", 2, false, true);
    GUIFrameLayer single = make("single", 3, false, false);
    GUIFrameLayer modal = make("modal", 4, true, false);
    modal.Modal = modal.GreyBack = modal.Block = true;
    GUIFrameLayer clickout = make("clickout", 5, true, false);
    clickout.CloseWhenClickOut = true;
    return {stack, multi, single, modal, clickout};
}

inline GUIFrameInfoPtr GuiFixture::Info(const std::string& id, const std::string& layer,
                                        std::shared_ptr<GUIFrameLogic> logic, GUIFrameClosedType closed) {
    auto info = std::make_shared<GUIFrameInfo>();
    info->ID = id;
    info->Layer = fm().GetGUIFrameLayer(layer);
    info->Logic = logic ? std::move(logic) : std::make_shared<NullGUIFrameLogic>();
    info->ClosedType = closed;
    return info;
}

inline std::vector<std::string> GuiFixture::Warnings() const {
    std::vector<std::string> out;
    const std::string prefix = "warning:\n";
    for (const std::string& l : const_cast<GuiFixture*>(this)->th().Lines(eng::LogKind::Warning)) {
        out.push_back(l.rfind(prefix, 0) == 0 ? l.substr(prefix.size()) : l);
    }
    return out;
}

} // namespace orn::testing
