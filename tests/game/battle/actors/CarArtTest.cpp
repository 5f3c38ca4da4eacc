// Car appearance and hanging points on kit-built car models and on a prefab tree.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "framework/core/assets/AssetSource.h"
#include "game/battle/actors/CarAppearance.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/ui/Texture2D.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/game/battle/actors/ActorKit.h"

namespace skarn {
namespace {

// Exercises the paint, decal and hanging-point components on a car that the kit builds into a
// fresh scene object, and the hanging points again on a tree read from JSON. A test first adjusts
// the kit if it needs a different car, then calls Car, then finds components and renderers by
// their path under the root. The kit is a member and the test framework makes a new fixture for
// each test, so a changed flag or painted material does not carry over.
class CarArtTest : public orn::testing::CoreFixture {
protected:
    eng::SceneObject* Car(const test::CarKit& k) {
        auto* root = eng::SceneObject::Create("car");
        k.Build(*root);
        return root;
    }
    // The path is relative to the car's root. It must name an existing child, because the result
    // of Find is used without a check.
    static eng::SkinnedMeshRenderer* Renderer(eng::SceneObject* car, const char* path) {
        return car->transform()->Find(path)->sceneObject()->GetComponent<eng::SkinnedMeshRenderer>();
    }
    test::CarKit kit;
};

TEST_F(CarArtTest, PaintGoesToThisModelsCopyInArgumentOrder) {
    auto* car = Car(kit);
    auto* app = car->GetComponent<CarAppearance>();
    ASSERT_NE(app->colorAndDecalMat, nullptr);
    // The digits are read in the order red, green, blue, alpha, with or without a leading 0x: 59
    // fd ff ff gives 89, 253, 255 and 255, each divided by 255.
    app->SetPaint("0x59fdffff", "ff000080", "00ff00ff");
    const eng::Color c1 = app->colorAndDecalMat->GetColor("_color01");
    EXPECT_FLOAT_EQ(c1.r, 89 / 255.0f);
    EXPECT_FLOAT_EQ(c1.g, 253 / 255.0f);
    EXPECT_FLOAT_EQ(c1.b, 1);
    EXPECT_FLOAT_EQ(c1.a, 1);
    // The second argument ends in 80, which is 128 of 255. Each argument has a different colour,
    // so swapped material slots would show here.
    EXPECT_FLOAT_EQ(app->colorAndDecalMat->GetColor("_color02").a, 128 / 255.0f);
    EXPECT_FLOAT_EQ(app->colorAndDecalMat->GetColor("_color03").g, 1);
    // Both renderers of the body material paint with the copy; the track keeps its own; the shared one is clean.
    EXPECT_EQ(Renderer(car, "tank_root/body")->sharedMaterial(), app->colorAndDecalMat);
    EXPECT_EQ(Renderer(car, "tank_root/body/lid")->sharedMaterial(), app->colorAndDecalMat);
    EXPECT_EQ(Renderer(car, "tank_root/track")->sharedMaterial(), kit.track);
    EXPECT_EQ(kit.body->GetColor("_color01").g, 1.0f); // untouched (white)
    EXPECT_EQ(app->tankBody.Get(), car->transform()->Find("tank_root/body"));
}

TEST_F(CarArtTest, TwoInstancesOfOneModelPaintApart) {
    auto* first = Car(kit);
    // The clone is made when the first car already holds its own material copy. It must end up
    // with another copy, not with a pointer to the first car's.
    auto* second = eng::Instantiate(first);
    auto* a = first->GetComponent<CarAppearance>();
    auto* b = second->GetComponent<CarAppearance>();
    ASSERT_NE(b->colorAndDecalMat, nullptr);
    EXPECT_NE(a->colorAndDecalMat, b->colorAndDecalMat);
    a->SetPaint("ff0000ff", "ff0000ff", "ff0000ff");
    b->SetPaint("0000ffff", "0000ffff", "0000ffff");
    // Red has no blue and blue is full blue, so this channel tells the cars apart. With one shared
    // material the later SetPaint would make this read 1.
    EXPECT_EQ(a->colorAndDecalMat->GetColor("_color01").b, 0.0f);
    EXPECT_EQ(b->colorAndDecalMat->GetColor("_color01").b, 1.0f);
    EXPECT_EQ(Renderer(second, "tank_root/body/lid")->sharedMaterial(), b->colorAndDecalMat);
    EXPECT_EQ(Renderer(first, "tank_root/body/lid")->sharedMaterial(), a->colorAndDecalMat);
}

TEST_F(CarArtTest, FirePointsByExactNameAndOffsets) {
    // Set before the car is built, so that the tree has no special2 node and one known name has
    // nothing to resolve to.
    kit.withSpecial2 = false;
    auto* car = Car(kit);
    // Moves the car away from the origin to show that offsets are relative to it: in world space
    // Main1 would give z 7 instead of 2.
    car->transform()->SetPosition({10, 0, 5});
    auto* hp = car->transform()->Find("tank_root")->sceneObject()->GetComponent<TankLogicHangingPoint>();
    struct Case {
        const char* name;
        const char* path; // null: no transform
    };
    // Names must match exactly. Another case, a trailing space and the empty name all find
    // nothing, just like the point that was not built.
    const Case cases[] = {{"Main1", "tank_root/main1"}, {"Main2", "tank_root/main2"},
                          {"Special1", "tank_root/special1"}, {"Special2", nullptr},
                          {"Avatar", "tank_root/avatar"}, {"main1", nullptr}, {"", nullptr}, {"Main1 ", nullptr}};
    for (const auto& c : cases) {
        EXPECT_EQ(hp->GetFireTransform(c.name), c.path ? car->transform()->Find(c.path) : nullptr) << c.name;
    }
    const TankFirePointsOffset o = hp->GetFirePointsOffset();
    EXPECT_FLOAT_EQ(o.Main1.z, 2);
    EXPECT_FLOAT_EQ(o.Main2.y, 1);
    EXPECT_FLOAT_EQ(o.Special1.x, 1);
    // A point that does not exist yields a zero offset, both here and in the JSON below.
    EXPECT_EQ(o.Special2.x, 0);
    EXPECT_EQ(o.Special2.y, 0);
    EXPECT_EQ(o.Special2.z, 0);

    const auto j = nlohmann::json::parse(hp->GenerateJson());
    // The JSON values carry a factor of 0.72 that the plain offsets do not: 2 becomes 1.44.
    EXPECT_NEAR(j["Main1"]["z"].get<float>(), 2 * 0.72f, 1e-5f);
    EXPECT_NEAR(j["Avatar"]["y"].get<float>(), 2 * 0.72f, 1e-5f);
    EXPECT_EQ(j["Special2"]["x"].get<float>(), 0.0f);
    EXPECT_EQ(hp->transform()->localScale().x, 1.0f); // scale restored
    // Reads 2 again after GenerateJson, so the 0.72 has not leaked into later offset queries.
    EXPECT_FLOAT_EQ(hp->GetFirePointsOffset().Main1.z, 2);
}

// A decal asset handle standing in for the resource manager's.
struct Handle : orn::IAssetHandle {
    std::string name = "decal";
    eng::Object* asset = nullptr;
    // Starts at zero, so the number is the net count of references the component holds. Reaching
    // zero frees nothing, as the handle is a local of the test.
    int refs = 0;
    const std::string& Name() const override { return name; }
    eng::Object* Asset() const override { return asset; }
    int RefCount() const override { return refs; }
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
};

TEST_F(CarArtTest, DecalHoldsOneReferenceReleasedWithTheModel) {
    eng::Texture2D decal(4, 4);
    Handle h;
    h.asset = &decal;
    auto* car = Car(kit);
    auto* app = car->GetComponent<CarAppearance>();
    app->OnLoadDecalFinished("decal", &h, 0);
    EXPECT_EQ(h.refs, 1);
    EXPECT_EQ(app->colorAndDecalMat->GetTexture("_tiehua"), &decal);
    Handle other; // not a texture: the decal is cleared, the first reference released
    other.asset = car;
    // The new handle is retained even though its asset is no texture, so it too needs a release
    // later.
    app->OnLoadDecalFinished("other", &other, 0);
    EXPECT_EQ(h.refs, 0);
    EXPECT_EQ(other.refs, 1);
    EXPECT_EQ(app->colorAndDecalMat->GetTexture("_tiehua"), nullptr);
    // Destroys the car at once, so the release can be checked on the next line and happens while
    // both local handles still exist.
    eng::DestroyImmediate(car);
    EXPECT_EQ(other.refs, 0);
}

TEST_F(CarArtTest, ReadFromAPrefabTree) {
    // Comes before BuildPrefab, so that the component type names in the JSON can be resolved.
    RegisterCarArtComponents();
    // References are node names looked up below the node that carries the component: "m1" on
    // tank_root is tank_root/m1, and "hand" on driver is driver/hand.
    const char* json = R"({"name":"car","children":[
        {"name":"tank_root","components":[{"type":"TankLogicHangingPoint","CharacterParent":"seat",
          "TankBody":"body","FirePoints":{"Main1":"m1","Avatar":"av"}}],
         "children":[{"name":"seat"},{"name":"body"},{"name":"m1","transform":{"position":[0,0,3]}},{"name":"av"}]},
        {"name":"driver","components":[{"type":"AvatarLogicHangingPoint","RightHand":"hand"}],
         "children":[{"name":"hand"}]}]})";
    std::string error;
    eng::SceneObject* car = eng::BuildPrefab(json, nullptr, error);
    ASSERT_NE(car, nullptr) << error;
    auto* hp = car->transform()->Find("tank_root")->sceneObject()->GetComponent<TankLogicHangingPoint>();
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->GetFireTransform("Main1"), car->transform()->Find("tank_root/m1"));
    // FirePoints has no Main2 entry, and an omitted point reads as null.
    EXPECT_EQ(hp->GetFireTransform("Main2"), nullptr);
    EXPECT_EQ(hp->CharacterParent.Get(), car->transform()->Find("tank_root/seat"));
    auto* driver = car->transform()->Find("driver")->sceneObject()->GetComponent<AvatarLogicHangingPoint>();
    EXPECT_EQ(driver->GetRightHand(), car->transform()->Find("driver/hand"));
    // A clone points into its own copy.
    auto* copy = eng::Instantiate(car);
    auto* hp2 = copy->transform()->Find("tank_root")->sceneObject()->GetComponent<TankLogicHangingPoint>();
    EXPECT_EQ(hp2->GetFireTransform("Main1"), copy->transform()->Find("tank_root/m1"));
}

} // namespace
} // namespace skarn
