/*
 * Runs a real application around fake resources for interface tests. The constructor registers the
 * built-ins and the bundle store, starts the application through a factory that reports its
 * FakeResMgr back, and hooks the application into the host's phases. Tests then add screens,
 * prepare layers and build frame infos on top of that.
 */
#include "tests/support/ui/GuiFixture.h"

#include "framework/core/App.h"
#include "framework/core/AppFactory.h"
#include "platform/engine/host/Host.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace orn::testing {

namespace {

class GuiAppFactory : public AppFactory {
public:
    explicit GuiAppFactory(FakeResMgr*& res) : res_(res) {}
    std::unique_ptr<IResSlot> MakeResMgr(IDownloadSlot&) override {
        auto r = std::make_unique<FakeResMgr>();
        // Writes through the reference into the fixture's own pointer; the application owns the
        // manager, so the pointer is good only while that slot lives.
        res_ = r.get();
        return r;
    }
    std::unique_ptr<IGUIMgr> MakeGUIMgr() override { return std::make_unique<GUIMgr>(); }

private:
    FakeResMgr*& res_;
};

} // namespace

GuiFixture::GuiFixture() {
    guikit::RegisterGuiBuiltins();
    store_ = uikit::FakeBundleStore::Register("ui");
    App::AppConfig conf;
    conf.Factory = std::make_shared<GuiAppFactory>(res_);
    App::Start(std::move(conf));
    eng::Host& host = eng::Host::Current();
    host.AddPhaseHook(eng::Phase::Update, [] {
        // Looks the application up on each pass instead of capturing it, so the hook does nothing
        // once the application has been destroyed.
        if (App* app = App::Instance()) app->Update();
    });
    host.AddPhaseHook(eng::Phase::OnGUI, [] {
        if (App* app = App::Instance()) app->OnGUI();
    });
}

GuiFixture::~GuiFixture() {
    App::Destroy();
    // Configurations go after the application, whose frame manager was prepared from them.
    configs_.clear();
}

void GuiFixture::TearDown() { App::Destroy(); }

void GuiFixture::AddScreen(const uikit::Tpl& tpl) {
    store_->Add(tpl);
    // Both entries are needed: the store holds the template, while the index tells the fake which
    // bundle to ask. Without the index entry a request is answered at once with -1.
    res_->AddAsset(tpl.assetName(), store_->bundle());
}

GUIFrameLayerConfig& GuiFixture::MakeConfig(const std::vector<GUIFrameLayer>& layers) {
    auto conf = std::make_unique<GUIFrameLayerConfig>();
    for (const auto& l : layers) conf->Layers.push_back(std::make_shared<GUIFrameLayer>(l));
    configs_.push_back(std::move(conf));
    // The vector owns pointers, so this reference stays valid when later configurations make the
    // vector grow.
    return *configs_.back();
}

std::vector<GUIFrameLayer> GuiFixture::TestLayers() {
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
    // The first three layers cover stacking only, multiple frames only, and neither; the last two
    // stack as well and add modal behaviour or closing on an outside click.
    GUIFrameLayer stack = make("stack", 1, true, false);
    GUIFrameLayer multi = make("multi", 2, false, true);
    GUIFrameLayer single = make("single", 3, false, false);
    GUIFrameLayer modal = make("modal", 4, true, false);
    modal.Modal = modal.GreyBack = modal.Block = true;
    GUIFrameLayer clickout = make("clickout", 5, true, false);
    clickout.CloseWhenClickOut = true;
    return {stack, multi, single, modal, clickout};
}

GUIFrameInfoPtr GuiFixture::Info(const std::string& id, const std::string& layer, std::shared_ptr<GUIFrameLogic> logic,
                                 GUIFrameClosedType closed) {
    auto info = std::make_shared<GUIFrameInfo>();
    info->ID = id;
    // Looks the layer up in the frame manager, so prepare the layers before calling this.
    info->Layer = fm().GetGUIFrameLayer(layer);
    info->Logic = logic ? std::move(logic) : std::make_shared<NullGUIFrameLogic>();
    info->ClosedType = closed;
    return info;
}

std::vector<std::string> GuiFixture::Warnings() const {
    std::vector<std::string> out;
    const std::string prefix = "warning:\n";
    for (const std::string& l : const_cast<GuiFixture*>(this)->th().Lines(eng::LogKind::Warning)) {
        // Strips the prefix only at the start of a line: "warning:\nasset name is empty" becomes
        // "asset name is empty", and other lines pass unchanged.
        out.push_back(l.rfind(prefix, 0) == 0 ? l.substr(prefix.size()) : l);
    }
    return out;
}

} // namespace orn::testing
