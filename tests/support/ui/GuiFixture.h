#pragma once
// A fixture for interface tests: a fresh test host, the kit's built-ins and an in-memory bundle store "ui",
// and a running application whose resource slot is a FakeResMgr and whose game manager owns a real GUIMgr.
// The application is driven by the host: its Update in the host's update phase, OnGUI in the GUI pass.
// - Prepare(config) builds the layers; TestLayers() gives a small configuration (names "stack", "multi",
//   "single", "modal", "clickout").
// - AddScreen registers a template with the store and the fake's index under "<name>.prefab".
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/GUIFrameMgr.h"
#include "framework/ui/GUIMgr.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/FakeBundleStore.h"
#include "tests/support/uikit/Tpl.h"

namespace orn::testing {

class GuiFixture : public CoreFixture {
protected:
    GuiFixture();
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

    GUIFrameInfoPtr Info(const std::string& id, const std::string& layer, std::shared_ptr<GUIFrameLogic> logic = nullptr,
                         GUIFrameClosedType closed = GUIFrameClosedType::OutOfScreen);

    // Warning lines with the logger's prefix taken off.
    std::vector<std::string> Warnings() const;

private:
    std::shared_ptr<uikit::FakeBundleStore> store_;
    FakeResMgr* res_ = nullptr;
    std::vector<std::unique_ptr<GUIFrameLayerConfig>> configs_;
};

} // namespace orn::testing
