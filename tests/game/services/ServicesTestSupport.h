#pragma once
// Fixture of the client-service tests: the GUI fixture's application (real game manager registries, a
// FakeResMgr), a shipped-data folder for built-in texts, a small asset source answering "festring.txt",
// and the process-wide text statics reset around each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/assets/BuiltinText.h"
#include "framework/net/NetHooks.h"
#include "game/services/LocLangService.h"
#include "game/services/LocalizationMgr.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/assets/Assets.h"
#include "tests/support/ui/GuiFixture.h"

namespace skarn::test {

// Text assets by name in the bundle "loc", answered in the next frame.
class TextAssetSource : public eng::AssetSource {
public:
    bool Knows(std::string_view bundle, std::string_view name) const override {
        return bundle == "loc" && texts.count(std::string(name)) > 0;
    }
    eng::AssetAnswer Load(std::string_view, std::string_view name) override {
        eng::AssetAnswer a;
        // One object per name, as the fake resource manager keeps one handle per name.
        auto& slot = assets[std::string(name)];
        if (!slot) slot = std::make_unique<orn::TextAsset>("");
        slot->text = texts.at(std::string(name));
        a.asset = slot.get();
        return a;
    }
    std::map<std::string, std::string> texts;
    std::map<std::string, std::unique_ptr<orn::TextAsset>> assets;
};

class ServicesTest : public orn::testing::GuiFixture {
protected:
    ServicesTest() {
        ResetStatics();
        texts_ = std::make_shared<TextAssetSource>();
        eng::Assets::RegisterSource(texts_);
    }
    ~ServicesTest() override { ResetStatics(); }

    static void ResetStatics() {
        LocalizationMgr::ResetForTest();
        LocLangService::ResetLoginTableForTest();
        orn::NetHooks::Reset();
    }

    orn::GameMgr& gm() { return *orn::App::Instance()->GetGameMgr(); }

    // Writes "<dataPath>/resources/<rel>".
    static void WriteData(const std::string& rel, const std::string& content) {
        std::filesystem::path p = std::filesystem::path(eng::Paths::dataPath()) / "resources" / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    // The game table "festring.txt" as the resource manager will answer it.
    void SetGameTable(const std::string& text) {
        texts_->texts["festring.txt"] = text;
        res().AddAsset("festring.txt", "loc");
    }
    // Registers a LocLangService and loads the game table; the callback's answers are recorded.
    LocLangService* LoadGameTable(const std::string& text) {
        SetGameTable(text);
        auto* svc = gm().GetService<LocLangService>();
        if (svc == nullptr) svc = gm().AddService(std::make_unique<LocLangService>());
        svc->LoadLocLangFile([this](bool ok) { answers.push_back(ok); });
        th().StepUntil([&] { return !answers.empty(); }, 10);
        return svc;
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        const std::string prefix = "error:\n";
        for (const std::string& l : const_cast<ServicesTest*>(this)->th().Lines(eng::LogKind::Error))
            out.push_back(l.rfind(prefix, 0) == 0 ? l.substr(prefix.size()) : l);
        return out;
    }
    int CountWith(const std::vector<std::string>& lines, const std::string& part) const {
        int n = 0;
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }

    std::vector<bool> answers;
    std::shared_ptr<TextAssetSource> texts_;
};

} // namespace skarn::test
