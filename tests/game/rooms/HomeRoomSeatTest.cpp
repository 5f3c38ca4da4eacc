// One seat of the home room screen on the shipped seat template: which buttons and marks show for each
// member kind and flag, and the image answers (whole-texture sprites, logged failures, stale answers).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/images/ImgPool.h"
#include "framework/ui/images/OrnImage.h"
#include "game/data/Tables.h"
#include "game/rooms/ui/HomeRoomFrameLogic.h"
#include "game/rooms/ui/HomeRoomItem.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Texture2D.h"
#include "server/content/TableBlobWriter.h"
#include "tests/framework/ui/images/ImgFakes.h"
#include "tests/game/rooms/RoomsTestSupport.h"

namespace skarn::test {
namespace {

enum class M { None, NotReady, Ready, AI };

class ThreeCars : public orn::Model, public IGarageCars {
public:
    std::string ID() const override { return "UserGarageModel"; }
    std::int32_t CarCount() const override { return static_cast<std::int32_t>(cars.size()); }
    std::int32_t CurCarIndex() const override { return cur; }
    const CarRef* CurCar() const override { return &cars[static_cast<std::size_t>(cur)]; }
    void SetCurCar(std::int32_t index) override { cur = index; }
    std::vector<CarRef> cars = {{"c0", "p1", ""}, {"c1", "p2", ""}, {"c2", "p1", ""}};
    std::int32_t cur = 0;
};

class HomeRoomSeatTest : public RoomsTest {
protected:
    HomeRoomSeatTest() {
        if (orn::ImgPool::Find() == nullptr) gm().AddService(std::make_unique<orn::ImgPool>());
        using W = TableBlobWriter;
        auto str = [](const std::string& s) { return TableValue(std::in_place_index<3>, s); };
        const std::string flags = W::fromSchema("country_code")
                                      .row({{"id", str("us")}, {"icon", str("flag_us")}})
                                      .row({{"id", str("xx")}, {"icon", str("flag_bad")}})
                                      .bytes();
        country_code::Reset(std::string_view(flags));
        const std::string paints = W::fromSchema("tank_paint")
                                       .row({{"id", str("p1")}, {"icon_large", str("paint_1")}})
                                       .row({{"id", str("p2")}, {"icon_large", str("paint_2")}})
                                       .row({{"id", str("pbad")}, {"icon_large", str("paint_bad")}})
                                       .bytes();
        tank_paint::Reset(std::string_view(paints));
        for (const char* n : {"flag_us", "flag_bad", "paint_1", "paint_2", "paint_bad", "frame_1", "frame_bad"})
            imgs.AddImage(n);
        imgs.Fail("flag_bad", -3);
        imgs.Fail("paint_bad", -11);
        imgs.Fail("frame_bad", -2);
        model->InitMetadata();
        Ctl();
        model->SetMatchType("room");
        OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
        seat = View().HomeRoomLogic()->ItemsA().at(1).get();
        root = seat->Root();
    }
    ~HomeRoomSeatTest() override {
        country_code::ResetForTest();
        tank_paint::ResetForTest();
    }
    static HomeRoomItem::MemberPtr Member(M kind, const std::string& uid, const std::string& paint = "",
                                          const std::string& flag = "", const std::string& frame = "") {
        if (kind == M::None) return nullptr;
        auto m = std::make_shared<CounterpartTableMember>();
        m->UID = uid;
        m->Ready = kind == M::Ready;
        m->IsAI = kind == M::AI;
        m->PlayerName = "name_" + uid;
        m->Portrait = "pic_" + uid;
        m->PaintID = paint;
        m->Flag = flag;
        m->PortraitFrame = frame;
        return m;
    }
    bool Shown(const char* path) {
        eng::SceneObject* o = ui::FindObj(root, path);
        return o != nullptr && o->activeSelf();
    }
    eng::Image* Img(const char* path) { return ui::FindComp<eng::Image>(root, path); }
    std::string TextOf(const char* path) { return ui::FindComp<eng::Text>(root, path)->text(); }

    orn::testing::FakeImgRes imgs;
    HomeRoomItem* seat = nullptr;
    eng::SceneObject* root = nullptr;
};

TEST_F(HomeRoomSeatTest, ButtonsAndMarksFollowMemberAndFlags) {
    struct Row {
        M m;
        bool me, g, x, h, r, l, memberLeads;
        // select-pos, remove, invite, add-AI, ready mark, leader mark, portrait, placeholder, arrows
        const char* want;
    };
    const std::vector<Row> rows = {
        // The leader on an empty team-A seat of a room: invite, add AI, select position.
        {M::None, false, false, false, false, false, true, false, "S-IA-----"},
        // An empty team-B seat of a group: only the placeholder.
        {M::None, false, true, true, false, false, true, false, "-------P-"},
        // An empty seat seen by a member: select position and the placeholder.
        {M::None, false, false, false, false, false, false, false, "S------P-"},
        // A ready member sees no select position anywhere.
        {M::None, false, false, false, false, true, false, false, "-------P-"},
        {M::NotReady, false, false, false, false, true, false, false, "------F--"},
        // Select position on an AI or a member not ready; never in a group, never the own seat.
        {M::AI, false, false, false, false, false, true, false, "SR----F--"},
        {M::NotReady, false, false, false, false, false, false, false, "S-----F--"},
        {M::NotReady, false, true, false, false, false, false, false, "------F--"},
        {M::Ready, false, false, false, false, false, true, false, "-R--D-F--"},
        {M::Ready, false, false, false, false, false, false, true, "-----LF--"},
        // The own seat: arrows unless ready (the leader keeps them), never while hidden.
        {M::NotReady, true, false, false, false, false, false, false, "------F-W"},
        {M::Ready, true, false, false, false, true, false, false, "----D-F--"},
        {M::Ready, true, false, false, false, true, true, true, "-----LF-W"},
        {M::NotReady, true, false, false, true, false, true, true, "-----LF--"},
        // Hidden buttons: marks stay, seat buttons go.
        {M::Ready, false, false, false, true, false, true, false, "----D-F--"},
        {M::None, false, false, false, true, false, true, false, "-------P-"},
        // A team-B seat of a group: the leader cannot remove there.
        {M::NotReady, false, true, true, false, false, true, false, "------F--"},
        {M::NotReady, false, true, false, false, false, true, false, "-R----F--"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        model->SetMatchType(r.g ? "quick" : "room");
        seat->SetIsMatchMemberLoc(r.x);
        seat->HideButtons(r.h);
        seat->UpdateDisplay(Member(r.m, r.me ? "u1" : "u2"), r.r, r.l, r.memberLeads);
        std::string got;
        got += Shown("bottom_btn/btn_select_pos") ? 'S' : '-';
        got += Shown("bottom_btn/btn_remove") ? 'R' : '-';
        got += Shown("portrait_bg/btn_invite") ? 'I' : '-';
        got += Shown("bottom_btn/btn_ai") ? 'A' : '-';
        got += Shown("ready") ? 'D' : '-';
        got += Shown("room_owner") ? 'L' : '-';
        got += Shown("portrait_bg/portrait") ? 'F' : '-';
        got += Shown("portrait_bg/unknown_portrait") ? 'P' : '-';
        const bool left = Shown("btn_left");
        EXPECT_EQ(left, Shown("btn_right")) << "the arrows go together";
        got += left ? 'W' : '-';
        EXPECT_EQ(got, r.want);
        EXPECT_EQ(TextOf("player_info/txt_player_name"), r.m == M::None ? "" : (r.me ? "name_u1" : "name_u2"));
    }
}

TEST_F(HomeRoomSeatTest, ImagesShowWholeTextureSpritesOnSuccess) {
    seat->UpdateDisplay(Member(M::NotReady, "u2", "p1", "us", "frame_1"), false, true, false);
    EXPECT_FALSE(Shown("player_info/country_img"));
    EXPECT_FALSE(Shown("portrait_bg/frame"));
    imgs.Answer();
    for (const char* path : {"player_info/country_img", "portrait_bg/frame", "img_car"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(Shown(path));
        const auto& sprite = Img(path)->sprite;
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->pivot(), eng::Vector2(0.5f, 0.5f));
        EXPECT_EQ(sprite->rect().width, 4.0f);
        EXPECT_EQ(sprite->rect().height, 2.0f);
    }
    EXPECT_EQ(ui::FindComp<orn::OrnImage>(root, "portrait_bg/portrait")->AssetName(), "pic_u2");
    // No flag, frame or paint: neither country nor frame shows, the car is cleared.
    seat->UpdateDisplay(Member(M::NotReady, "u3"), false, true, false);
    imgs.Answer();
    EXPECT_FALSE(Shown("player_info/country_img"));
    EXPECT_FALSE(Shown("portrait_bg/frame"));
    EXPECT_FALSE(Shown("img_car"));
    EXPECT_EQ(Img("img_car")->sprite, nullptr);
}

TEST_F(HomeRoomSeatTest, FailedImagesAreLoggedAndKeepTheCar) {
    seat->UpdateDisplay(Member(M::NotReady, "u2", "p1"), false, true, false);
    imgs.Answer();
    const auto carSprite = Img("img_car")->sprite;
    ASSERT_NE(carSprite, nullptr);
    seat->UpdateDisplay(Member(M::NotReady, "u2", "pbad", "xx", "frame_bad"), false, true, false);
    imgs.Answer();
    EXPECT_EQ(CountLines("load name:paint_bad error:-11"), 1);
    EXPECT_EQ(imgs.Requests("flag_bad"), 1);
    EXPECT_EQ(CountLines("load country img err:-11"), 1);
    EXPECT_EQ(CountLines("load portrait frame err:-11"), 1);
    EXPECT_FALSE(Shown("player_info/country_img"));
    EXPECT_FALSE(Shown("portrait_bg/frame"));
    EXPECT_TRUE(Shown("img_car"));
    EXPECT_EQ(Img("img_car")->sprite, carSprite);
    // Unknown ids act as empty ones: the earlier flag and car do not stay.
    seat->UpdateDisplay(Member(M::NotReady, "u2", "p1", "us"), false, true, false);
    imgs.Answer();
    ASSERT_TRUE(Shown("player_info/country_img"));
    ASSERT_TRUE(Shown("img_car"));
    seat->UpdateDisplay(Member(M::NotReady, "u3", "p_unknown", "zz"), false, true, false);
    imgs.Answer();
    EXPECT_FALSE(Shown("player_info/country_img"));
    EXPECT_FALSE(Shown("img_car"));
    EXPECT_EQ(Img("img_car")->sprite, nullptr);
    EXPECT_EQ(CountLines("unknown country_code id:zz"), 1);
    EXPECT_EQ(CountLines("unknown tank_paint id:p_unknown"), 1);
}

TEST_F(HomeRoomSeatTest, StaleAnswersAreDroppedAndAGoneSeatTakesNone) {
    seat->UpdateDisplay(Member(M::NotReady, "u2", "p1", "us", "frame_1"), false, true, false);
    // Redrawn for another member before the answers: only the new member's car may show.
    seat->UpdateDisplay(Member(M::NotReady, "u3", "p2"), false, true, false);
    imgs.Answer();
    EXPECT_FALSE(Shown("player_info/country_img"));
    EXPECT_FALSE(Shown("portrait_bg/frame"));
    ASSERT_NE(Img("img_car")->sprite, nullptr);
    EXPECT_EQ(Img("img_car")->sprite->texture().get(), imgs.Texture("paint_2"));

    seat->UpdateDisplay(Member(M::NotReady, "u4", "p1", "us"), false, true, false);
    // The screen goes with its seats and their template copies; the answers then touch nothing.
    fm().Destroy(RoomView::HOME_ROOM_FRAME_ID);
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame(RoomView::HOME_ROOM_FRAME_ID) == nullptr; }, 120));
    imgs.Answer();
    EXPECT_EQ(CountLines("load"), 0);
}

// A cached image is answered inside the request, so inside the redraw that asks for it; an older answer
// arriving after that redraw is not the seat's any more.
TEST_F(HomeRoomSeatTest, AnAnswerInsideARedrawIsKeptAndALaterStaleOneDropped) {
    seat->UpdateDisplay(Member(M::NotReady, "u2", "p1", "us", "frame_1"), false, true, false);
    imgs.Answer();
    seat->UpdateDisplay(Member(M::NotReady, "u3", "p2"), false, true, false);
    ASSERT_EQ(imgs.Requests("paint_2"), 1);
    // Back to the first member before paint_2 arrives: the cached images show within the redraw.
    seat->UpdateDisplay(Member(M::NotReady, "u2", "p1", "us", "frame_1"), false, true, false);
    for (const char* path : {"player_info/country_img", "portrait_bg/frame", "img_car"})
        EXPECT_TRUE(Shown(path)) << path;
    EXPECT_EQ(Img("img_car")->sprite->texture().get(), imgs.Texture("paint_1"));
    imgs.Answer();
    EXPECT_EQ(Img("img_car")->sprite->texture().get(), imgs.Texture("paint_1"));
    EXPECT_EQ(Img("player_info/country_img")->sprite->texture().get(), imgs.Texture("flag_us"));
}

TEST_F(HomeRoomSeatTest, ACarArrowShowsTheNewCarsPaintWithoutWaitingForTheServer) {
    auto* cars = gm().AddModel(std::make_unique<ThreeCars>());
    seat->UpdateDisplay(Member(M::NotReady, "u1", "p1"), false, false, false);
    imgs.Answer();
    ASSERT_TRUE(Shown("btn_right"));
    ui::FindComp<eng::Button>(root, "btn_right")->onClick.Invoke();
    EXPECT_EQ(cars->cur, 1);
    imgs.Answer();
    EXPECT_EQ(Img("img_car")->sprite->texture().get(), imgs.Texture("paint_2"));
    // The next car's paint is cached: it shows within the click.
    ui::FindComp<eng::Button>(root, "btn_right")->onClick.Invoke();
    EXPECT_EQ(cars->cur, 2);
    EXPECT_EQ(Img("img_car")->sprite->texture().get(), imgs.Texture("paint_1"));
    EXPECT_TRUE(Shown("btn_left"));
    EXPECT_TRUE(Shown("btn_right"));
}

} // namespace
} // namespace skarn::test
