/*
 * Takes asset bundles through their life: BundleWriter packs named assets with a manifest,
 * AssetBundle opens the file or bytes, LoadAsset turns payloads into typed objects, and Unload
 * destroys or keeps them. Async reads and scene loads are requested first and take effect in the
 * next th.Step(), so their tests check both sides of that step. The rest covers refusal: malformed
 * manifests, oversized content, bad payloads and bad descriptions given to the command line
 * builder. The fixture supplies the host, a directory for files and a sample bundle with one asset
 * of each of six kinds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/assets/bundle/AssetBundle.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/assets/bundle/BundleWriter.h"
#include "platform/engine/assets/bundle/MkBundle.h"
#include "platform/engine/audio/AudioListener.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/SceneLoad.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using eng::AssetBundle;
using eng::BundleWriter;

// Holds one known and one unknown component type and a child that is off, so a single load shows
// all three outcomes. The adjacent raw strings join into one JSON document.
const char* kPrefab =
    R"({"name":"hero","tag":"Player","layer":3,"transform":{"position":[1,2,3],"scale":[2,2,2]},)"
    R"("components":[{"type":"AudioListener"},{"type":"NoSuchThing"}],"children":[{"name":"arm","active":false}]})";

struct BundleFixture : ::testing::Test {
    eng::TestHost th;
    std::string Path(const std::string& n) const { return th.root() + "/" + n; }
    // Goes through a real file, and the bundle takes its name from the file name. A failed write
    // is only a non-fatal failure and the load is still tried, so callers must assert the result
    // before using it.
    std::shared_ptr<AssetBundle> Write(const BundleWriter& w, const std::string& n = "b.bundle") {
        std::string err;
        EXPECT_TRUE(w.Write(Path(n), &err)) << err;
        return AssetBundle::LoadFromFile(Path(n));
    }
    // The order of the Add calls is the order GetAllAssetNames reports, so a new asset here
    // changes the list expected in the first test. The blob is given a length of 3 because its
    // first byte is zero and a plain literal would come out empty.
    static BundleWriter Typed() {
        BundleWriter w;
        w.Add("greeting", "text", "hello \xc3\xa9")
            .Add("blob", "bytes", std::string("\0\1\2", 3))
            .Add("boom", "clip", R"({"length":1.5,"frequency":44100,"channels":2})")
            .Add("hero", "prefab", kPrefab)
            .Add("fade", "curve", R"({"alpha":[[0,0,0,0],[1,1,0,0]],"size":[[0,5,0,0]]})")
            .Add("arena", "scene",
                 R"({"roots":[{"name":"floor"},{"name":"sky","children":[{"name":"sun"}]}]})");
        return w;
    }
};

TEST_F(BundleFixture, WrittenBundlesGiveTypedAssets) {
    auto b = Write(Typed().SetCompress(true));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->name(), "b.bundle");
    EXPECT_EQ(b->GetAllAssetNames(),
              (std::vector<std::string>{"greeting", "blob", "boom", "hero", "fade", "arena"}));
    EXPECT_EQ(b->GetAllScenePaths(), (std::vector<std::string>{"arena"}));

    auto* text = b->LoadAsset<eng::TextAsset>("greeting");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "hello \xc3\xa9");
    EXPECT_EQ(text->name(), "greeting");
    EXPECT_EQ(b->LoadAsset("greeting"), text) << "a second read gives the same object";
    ASSERT_NE(b->LoadAsset<eng::TextAsset>("blob"), nullptr);
    EXPECT_EQ(b->LoadAsset<eng::TextAsset>("blob")->bytes(), std::string("\0\1\2", 3));

    auto* clip = b->LoadAsset<eng::AudioClip>("boom");
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->length(), 1.5f);
    EXPECT_EQ(clip->frequency(), 44100);
    EXPECT_EQ(clip->channels(), 2);

    auto* hero = b->LoadAsset<eng::SceneObject>("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->name(), "hero");
    EXPECT_EQ(hero->tag(), "Player");
    EXPECT_EQ(hero->layer(), 3);
    EXPECT_FALSE(hero->activeInHierarchy()) << "templates sit under the inactive holder";
    EXPECT_NE(hero->GetComponent<eng::AudioListener>(), nullptr);
    EXPECT_TRUE(th.HasLine(eng::LogKind::Warning, "unknown component type skipped: NoSuchThing"));
    EXPECT_EQ(hero->transform()->localPosition(), eng::Vector3(1, 2, 3));
    ASSERT_NE(hero->transform()->Find("arm"), nullptr);
    EXPECT_FALSE(hero->transform()->Find("arm")->sceneObject()->activeSelf());
    // The copy is made without a parent, so it does not sit under the inactive holder and can
    // become active in the hierarchy.
    auto* copy = eng::Instantiate(hero);
    ASSERT_NE(copy, nullptr);
    copy->SetActive(true);
    EXPECT_TRUE(copy->activeInHierarchy());

    auto* curve = b->LoadAsset<eng::CurveAsset>("fade");
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(curve->Find("alpha"), nullptr);
    EXPECT_FLOAT_EQ(curve->Find("alpha")->Evaluate(1.0f), 1.0f);
    EXPECT_EQ(curve->curves.size(), 2u);

    EXPECT_NE(b->LoadAsset<eng::SceneAsset>("arena"), nullptr);
    EXPECT_EQ(b->LoadAsset("missing"), nullptr);
}

// The request comes back at once with isDone false, and the callback does not run inside the call;
// the step completes both. A missing asset completes too, with a null asset and a negative status,
// so isDone alone does not mean success.
TEST_F(BundleFixture, AsyncReadIsDoneInTheNextFrame) {
    auto b = Write(Typed());
    ASSERT_TRUE(b);
    int calls = 0;
    auto r = b->LoadAssetAsync("greeting", [&](const eng::AssetRequestState&) { ++calls; });
    EXPECT_FALSE(r->isDone);
    EXPECT_EQ(calls, 0);
    th.Step();
    EXPECT_TRUE(r->isDone);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r->asset, b->LoadAsset("greeting"));
    auto missing = b->LoadAssetAsync("nope");
    th.Step();
    EXPECT_TRUE(missing->isDone);
    EXPECT_EQ(missing->asset, nullptr);
    EXPECT_LT(missing->status, 0);
}

// Unload(true) destroys what was read, while Unload(false) keeps it until UnloadUnusedAssets. The
// objects are watched through weak handles because raw pointers would dangle once they are
// destroyed.
TEST_F(BundleFixture, UnloadTrueKillsReadObjectsAndFalseKeepsThem) {
    for (bool all : {true, false}) {
        SCOPED_TRACE(all);
        auto b = Write(Typed(), all ? "a.bundle" : "k.bundle");
        ASSERT_TRUE(b);
        eng::Weak<eng::Object> text(b->LoadAsset("greeting"));
        eng::Weak<eng::SceneObject> hero(b->LoadAsset<eng::SceneObject>("hero"));
        // Requested but not stepped, so this read is still in flight when the bundle is unloaded.
        auto pending = b->LoadAssetAsync("boom");
        ASSERT_TRUE(text.Get() && hero.Get());
        const int open = AssetBundle::openBundleCount();
        b->Unload(all);
        EXPECT_EQ(AssetBundle::openBundleCount(), open - 1);
        EXPECT_TRUE(b->isUnloaded());
        EXPECT_EQ(b->LoadAsset("greeting"), nullptr);
        EXPECT_EQ(text.Get() != nullptr, !all);
        EXPECT_EQ(hero.Get() != nullptr, !all);
        th.Step();
        if (all) EXPECT_EQ(pending->asset, nullptr) << "a read in flight gives nothing destroyed";
        if (!all) {
            EXPECT_EQ(AssetBundle::keptObjectCount(), 3)
                << "text, template and the clip the pending read took";
            // Neither the weak handles nor the finished request counts as use, so all three kept
            // objects are released here.
            EXPECT_EQ(AssetBundle::UnloadUnusedAssets(), 3);
            EXPECT_EQ(text.Get(), nullptr);
            EXPECT_EQ(hero.Get(), nullptr);
        }
    }
    // The counter is a running total, so it is compared with a value read just before the call.
    const int gc = eng::garbageCollectCount();
    int hooked = 0;
    eng::SetGarbageCollectHook([&] { ++hooked; });
    eng::CollectGarbage();
    EXPECT_EQ(eng::garbageCollectCount(), gc + 1);
    EXPECT_EQ(hooked, 1);
}

// LoadScene only queues the change. Until the step, the old object lives, no callback has fired
// and the new objects cannot be found. The step then swaps the scenes, and of the two earlier
// objects only the one marked to be kept survives.
TEST_F(BundleFixture, LoadSceneActsInTheNextFrame) {
    auto b = Write(Typed());
    ASSERT_TRUE(b);
    eng::Weak<eng::SceneObject> old(eng::SceneObject::Create("old"));
    eng::Weak<eng::SceneObject> kept(eng::SceneObject::Create("kept"));
    kept->KeepAcrossSceneLoads();
    std::vector<std::string> fired;
    eng::SceneManager::AddSceneLoaded([&](eng::Scene& s, eng::LoadSceneMode) { fired.push_back(s.name()); });

    EXPECT_FALSE(eng::SceneManager::LoadScene("nowhere"));
    EXPECT_TRUE(th.HasLine(eng::LogKind::Error, "scene not found: nowhere"));
    ASSERT_TRUE(eng::SceneManager::LoadScene("arena"));
    b->Unload(true); // the description was captured
    EXPECT_TRUE(old.Get());
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(eng::SceneObject::Find("floor"), nullptr);
    th.Step();
    EXPECT_EQ(fired, (std::vector<std::string>{"arena"}));
    EXPECT_EQ(old.Get(), nullptr);
    EXPECT_TRUE(kept.Get());
    EXPECT_EQ(eng::Host::Current().ActiveScene().name(), "arena");
    EXPECT_NE(eng::SceneObject::Find("floor"), nullptr);
    EXPECT_NE(eng::SceneObject::Find("sky/sun"), nullptr);
    // Three more frames show that the queued load is carried out once and not repeated.
    th.Step(3);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(BundleFixture, HostileBundlesAreRefused) {
    const std::string good = R"({"name":"x","kind":"text","entry":"e"})";
    // Wraps asset records in a valid header, so that the records are the only thing wrong.
    auto manifest = [](const std::string& assets) {
        return R"({"format":"eng-bundle","version":1,"assets":[)" + assets + "]}";
    };
    struct Case {
        const char* what;
        std::string manifest;
        std::string expect;
    };
    // Each expect value is a fragment of the message, not all of it. Inside the raw strings a
    // double backslash is JSON's escape for one, so that name holds a single backslash.
    std::vector<Case> cases{
        {"not json", "{oops", "manifest is not a JSON object"},
        {"wrong format", R"({"format":"zip","version":1,"assets":[]})", "manifest format is not eng-bundle"},
        {"wrong version", R"({"format":"eng-bundle","version":2,"assets":[]})",
         "unsupported manifest version"},
        {"no list", R"({"format":"eng-bundle","version":1})", "manifest has no asset list"},
        {"duplicate", manifest(good + "," + good), "duplicate asset name: x"},
        {"slash", manifest(R"({"name":"a/b","kind":"text","entry":"e"})"), "illegal asset name: a/b"},
        {"backslash", manifest(R"({"name":"a\\b","kind":"text","entry":"e"})"), "illegal asset name"},
        {"dotdot", manifest(R"({"name":"..x","kind":"text","entry":"e"})"), "illegal asset name: ..x"},
        {"empty", manifest(R"({"name":"","kind":"text","entry":"e"})"), "illegal asset name"},
        {"missing entry", manifest(R"({"name":"y","kind":"text","entry":"nope"})"),
         "missing entry for asset: y"},
        {"record", manifest(R"({"name":1,"kind":"text","entry":"e"})"), "needs name, kind and entry"},
        {"too big", std::string(eng::BUNDLE_MAX_MANIFEST_BYTES + 1, ' '), "manifest over 1 MiB"},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BundleWriter w;
        // SetManifest puts in the text as given and the writer still produces bytes, so the
        // refusal has to come from the loader. Entry e is in each archive; the missing-entry row
        // fails because it names another one.
        w.SetManifest(c.manifest).AddEntry("e", "payload");
        // Declared inside the loop so that a message from an earlier row cannot satisfy the
        // search.
        std::string error;
        auto bytes = w.Bytes();
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(AssetBundle::LoadFromMemory(bytes, "h" + std::to_string(i++), &error), nullptr);
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        EXPECT_TRUE(th.HasLine(eng::LogKind::Error, c.expect));
    }
    std::string error;
    EXPECT_EQ(AssetBundle::LoadFromMemory("not a zip at all", "junk", &error), nullptr);
    EXPECT_NE(error.find("not a readable archive"), std::string::npos);
    EXPECT_EQ(AssetBundle::LoadFromFile(Path("absent.bundle"), &error), nullptr);

    // An entry over the cap, told by its header: deflated zeros keep the file small.
    BundleWriter big;
    big.SetCompress(true).Add("huge", "bytes", std::string(eng::BUNDLE_MAX_ENTRY_BYTES + 1, '\0'));
    EXPECT_EQ(AssetBundle::LoadFromMemory(big.Bytes(), "big", &error), nullptr);
    EXPECT_NE(error.find("entry over 64 MiB: huge"), std::string::npos) << error;

    BundleWriter many;
    std::string list;
    // Running up to and including the limit gives one asset too many, 4097. At about 43 characters
    // a record the list is roughly 176 kB, well below the 1 MiB manifest cap, so the count is what
    // gets refused.
    for (std::size_t k = 0; k <= eng::BUNDLE_MAX_ASSETS; ++k)
        list += (k ? "," : "") + std::string(R"({"name":"n)") + std::to_string(k) +
                R"(","kind":"text","entry":"e"})";
    many.SetManifest(manifest(list)).AddEntry("e", "x");
    EXPECT_EQ(AssetBundle::LoadFromMemory(many.Bytes(), "many", &error), nullptr);
    EXPECT_NE(error.find("more than 4096 assets"), std::string::npos);
}

// Two failures at different times. An unknown kind is dropped with a warning when the bundle opens
// and is missing from the names. A known kind with a bad payload stays listed and fails only when
// it is read. Neither keeps ok from loading.
TEST_F(BundleFixture, UnknownKindIsSkippedAndBadPayloadRefusedAlone) {
    BundleWriter w;
    w.Add("later", "texture", "??").Add("ok", "text", "fine").Add("badclip", "clip", "[1]");
    auto b = Write(w);
    ASSERT_TRUE(b);
    EXPECT_TRUE(th.HasLine(eng::LogKind::Warning, "asset of unknown kind skipped: later (texture)"));
    EXPECT_EQ(b->GetAllAssetNames(), (std::vector<std::string>{"ok", "badclip"}));
    EXPECT_EQ(b->LoadAsset("badclip"), nullptr);
    EXPECT_TRUE(th.HasLine(eng::LogKind::Error, "asset badclip refused: clip payload is not a JSON object"));
    EXPECT_NE(b->LoadAsset("ok"), nullptr);

    // A kind registered later is read by its own reader.
    eng::RegisterAssetKind("texture", [](std::string_view, std::string_view p) {
        eng::AssetKindResult r;
        r.owned = std::make_unique<eng::TextAsset>("texture", std::string(p));
        return r;
    });
    // The same writer is saved and opened again, because the first bundle had already left this
    // asset out before its kind was registered.
    auto b2 = Write(w, "c.bundle");
    ASSERT_TRUE(b2);
    ASSERT_NE(b2->LoadAsset<eng::TextAsset>("later"), nullptr);
    EXPECT_EQ(b2->LoadAsset<eng::TextAsset>("later")->kind(), "texture");
    EXPECT_EQ(eng::AssetKindNames().back(), "texture");
}

struct Tool {
    int code;
    std::string out, err;
};

// Runs the builder's entry function inside the test process with string streams, so the exit code
// and both outputs can be checked without starting a program.
Tool RunTool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int code = eng::MkBundleMain(args, out, err);
    return {code, out.str(), err.str()};
}

// Three exit codes are told apart: 0 for success and for help, 2 when the arguments are missing,
// and 1 when the description is refused.
TEST_F(BundleFixture, MkBundleBuildsFromADescriptionAndExplainsBadOnes) {
    // These unnamed streams close at the end of their statements, so the contents are on disk
    // before the tool reads them. The description names icon.bin without a directory, and the file
    // lies beside it.
    std::ofstream(Path("icon.bin"), std::ios::binary) << "PNGish";
    std::ofstream(Path("desc.json")) << R"({"assets":[
        {"name":"hello","kind":"text","text":"Hi"},
        {"name":"hero","kind":"prefab","data":{"name":"hero","children":[{"name":"hand"}]}},
        {"name":"icon","kind":"bytes","file":"icon.bin"}]})";
    Tool help = RunTool({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: skarn-mkbundle"), std::string::npos);
    EXPECT_NE(help.out.find("prefab"), std::string::npos);
    Tool usage = RunTool({});
    EXPECT_EQ(usage.code, 2);
    EXPECT_NE(usage.err.find("usage:"), std::string::npos);

    Tool ok = RunTool({Path("desc.json"), Path("out.bundle")});
    ASSERT_EQ(ok.code, 0) << ok.err;
    auto b = AssetBundle::LoadFromFile(Path("out.bundle"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->LoadAsset<eng::TextAsset>("hello")->text(), "Hi");
    EXPECT_EQ(b->LoadAsset<eng::TextAsset>("icon")->bytes(), "PNGish");
    ASSERT_NE(b->LoadAsset<eng::SceneObject>("hero"), nullptr);

    struct Bad {
        std::string desc;
        std::string expect;
    };
    // Each row breaks one rule. The first fails as JSON, the second for lack of the asset list,
    // and the others on an asset record; the one expecting "exactly one of" gives no text, data or
    // file at all.
    std::vector<Bad> bad{
        {"{nope", "not valid JSON"},
        {R"({"things":[]})", "needs an \"assets\" array"},
        {R"({"assets":[{"name":"a/b","kind":"text","text":""}]})", "illegal name \"a/b\""},
        {R"({"assets":[{"name":"a","kind":"text","text":""},{"name":"a","kind":"text","text":""}]})",
         "duplicate name \"a\""},
        {R"({"assets":[{"name":"a","kind":"mesh","text":""}]})", "unknown kind \"mesh\" (known: text, bytes"},
        {R"({"assets":[{"name":"a","kind":"text"}]})", "exactly one of"},
        {R"({"assets":[{"name":"a","kind":"bytes","file":"gone.bin"}]})", "cannot read file"},
        {R"({"assets":[{"name":"s","kind":"scene","data":{"roots":3}}]})", "needs a \"roots\" array"},
        {R"({"assets":[{"name":"c","kind":"clip","text":"x"}]})", "must be a JSON object"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.desc);
        std::ofstream(Path("bad.json"), std::ios::trunc) << c.desc;
        Tool t = RunTool({Path("bad.json"), Path("bad.bundle")});
        EXPECT_EQ(t.code, 1);
        EXPECT_NE(t.err.find(c.expect), std::string::npos) << t.err;
        // A refused description must leave no output behind. The rows share this path, so one
        // leftover file would fail the rows after it as well.
        EXPECT_FALSE(std::filesystem::exists(Path("bad.bundle")));
    }
}

} // namespace
