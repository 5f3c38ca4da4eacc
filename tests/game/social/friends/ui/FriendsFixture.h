/*
 * Sets up the friends screen in a test world and gives tests one way to seed, drive and read it. F
 * and L build the entries and lists that go to the server or straight into the model. OpenFriends
 * and SelectTab move the frame, while Loaded waits for a tab's answer by its loading mark. Rows
 * then finds the bound rows, and On and Btn look inside one of them. The lookups start from the
 * frame's root, so the frame has to be opened first.
 */
#pragma once
// The friends screen's world: the chat frame's (social world over HTTP, chat controller and routes, toast,
// recording top bar) plus the friend model and controller, the QR service, the shipped "ui_friends"
// template, a `country_code` table with "DE" and u1's account id "AID1".
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnTabs.h"
#include "game/chat/ui/PrivateChatView.h"
#include "game/data/Tables.h"
#include "game/services/QRCodeService.h"
#include "game/social/friends/FriendController.h"
#include "game/social/friends/FriendModel.h"
#include "game/social/friends/ui/FriendFrameLogic.h"
#include "game/social/friends/ui/FriendInfoItem.h"
#include "game/social/friends/ui/FriendListView.h"
#include "game/social/friends/ui/FriendTemplates.h"
#include "game/social/user/UserProfileController.h"
#include "protocol/social.pb.h"
#include "protocol/user.pb.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/chat/ui/ChatFrameFixture.h"

namespace skarn::test {

// Records the avatar switch too.
class FriendShowroom : public RecordingShowroomMap {
public:
    using RecordingShowroomMap::RecordingShowroomMap;
    // std::to_string turns the bool into a number, so entries end in 1 or 0. The log has to be set
    // before the first call.
    void EnableAvatarModel(bool enable) override { log->push_back("EnableAvatarModel:" + std::to_string(enable)); }
    // Borrowed: the vector belongs to the test and must outlive its use here.
    std::vector<std::string>* log = nullptr;
};

class FriendsTest : public ChatFrameTest {
protected:
    void SetUp() override {
        ChatFrameTest::SetUp();
        // A fatal failure in the base only ends the base's own SetUp. Without this check the lines
        // below would go on with a world that is only half built.
        if (HasFatalFailure()) return;
        social->SetDefaultUser("u1");
        user->Aid = "AID1";
        // Ownership moves to gm(); the members keep plain pointers that are valid only while the
        // object stays registered.
        model = gm().AddModel(std::make_unique<FriendModel>());
        controller = gm().AddController(std::make_unique<FriendController>());
        gm().AddView(std::make_unique<PrivateChatView>());
        qr = gm().AddService(std::make_unique<QRCodeService>());
        // The template goes into the store first, and the resource side then finds the store's
        // bundle under the same asset name.
        store_->Add(FriendTemplates::ASSET, FriendTemplates::Friends());
        res_->AddAsset(std::string(FriendTemplates::ASSET), store_->bundle());
        // One row is enough: "DE" has a flag, and other locales serve as unknown. The value type
        // is picked by position, where index 3 holds a string.
        const std::string blob = TableBlobWriter::fromSchema("country_code")
                                     .row({{"id", TableValue(std::in_place_index<3>, std::string("DE"))},
                                           {"icon", TableValue(std::in_place_index<3>, std::string("flag_de"))}})
                                     .bytes();
        country_code::Reset(std::string_view(blob));
    }
    void TearDown() override {
        ChatFrameTest::TearDown();
        // The table is not a member of the fixture and would leak into the next test. It is
        // cleared last, so it is still there while the base takes its world down.
        country_code::ResetForTest();
    }

    // The defaults make an ordinary friend: the locale has a flag and the gift flag is unset, so
    // the gift button starts enabled.
    static proto::FriendRes F(const std::string& uid, const std::string& status = "online",
                              const std::string& locale = "DE", const std::string& club = "Club") {
        proto::FriendRes f;
        f.set_uid(uid);
        f.set_name("Name " + uid);
        f.set_status(status);
        f.set_locale(locale);
        f.set_clubname(club);
        f.set_like(7);
        f.set_pic(uid + ".png");
        return f;
    }
    // Copies the entries in the order given; an empty vector gives an empty list.
    static proto::FriendListRes L(const std::vector<proto::FriendRes>& v) {
        proto::FriendListRes l;
        for (const auto& f : v)
            *l.add_list() = f;
        return l;
    }

    // Opens the frame (built anew the first time) and waits until it is shown and the default tab's list
    // answered.
    FriendFrameLogic* OpenFriends() {
        // Counted before opening, so that on a second opening the requests of the first do not end
        // the wait.
        const std::size_t asked = social->Requests(FriendController::LIST_PATH).size();
        if (fm().GetFrame(FriendFrameLogic::ID) == nullptr) {
            fm().Open(FriendFrameLogic::MakeFrameInfo(std::make_shared<FriendFrameLogic>()));
        } else {
            fm().Open(FriendFrameLogic::ID);
        }
        // EXPECT is used because the function returns a value, and ASSERT works only in void
        // functions. A failed opening can therefore still return nullptr.
        EXPECT_TRUE(StepUntil([&] { return StateOf(FriendFrameLogic::ID) == FS::Ready; }));
        FriendFrameLogic* l = Friends();
        EXPECT_TRUE(l != nullptr && StepUntil([&] {
            // Both conditions are needed: before the request goes out there may be no loading mark
            // yet, which alone would look like a finished load.
            return social->Requests(FriendController::LIST_PATH).size() > asked &&
                   !FActive(ListPath(0) + "/Bottom/Loading");
        }));
        th().Step(3);
        return l;
    }
    FriendFrameLogic* Friends() {
        orn::GUIFrame* f = fm().GetFrame(FriendFrameLogic::ID);
        // Gives nullptr when the frame has not been made or its logic is of another type.
        return f ? dynamic_cast<FriendFrameLogic*>(f->Logic()) : nullptr;
    }
    eng::SceneObject* FRoot() {
        orn::GUIFrame* f = fm().GetFrame(FriendFrameLogic::ID);
        return f ? f->Root() : nullptr;
    }
    // The names stand in tab order, and tab must be 0 to 3. Tab 3, for example, gives the path
    // ending in "con_tab_content/BlackList".
    static std::string ListPath(int tab) {
        static const char* const names[] = {"FriendList", "FriendRequestList", "AddFriendView", "BlackList"};
        return std::string("orn_vertical_tab_panel/con/con_tab_content/") + names[tab];
    }
    // Unlike On, this needs every parent to be active too, so an object inside a hidden tab counts
    // as inactive.
    bool FActive(const std::string& path) {
        eng::SceneObject* o = ui::FindObj(FRoot(), path);
        return o != nullptr && o->activeInHierarchy();
    }
    template <class T> T* FAt(const std::string& path) { return ui::FindComp<T>(FRoot(), path); }
    // The bound rows of a list tab, in list order.
    std::vector<FriendInfoItem*> Rows(int tab) {
        // The pool also holds spare items and is not kept in list order. Items in use are
        // collected with their index and sorted by it, so pool indexes 2, 0, 1 come out as 0, 1,
        // 2. A missing scroll view gives an empty result, the same as a list without rows.
        std::vector<FriendInfoItem*> out;
        auto* view = FAt<orn::OrnDynamicScrollView>(ListPath(tab) + "/Bottom/ScrollView");
        if (view == nullptr) return out;
        std::vector<std::pair<int, FriendInfoItem*>> used;
        for (const auto& item : view->itemPool().items()) {
            eng::SceneObject* o = item.obj.Get();
            if (item.inUse && o != nullptr) used.emplace_back(item.index, o->GetComponent<FriendInfoItem>());
        }
        std::sort(used.begin(), used.end());
        for (auto& [i, row] : used)
            out.push_back(row);
        return out;
    }
    static bool On(FriendInfoItem* row, const std::string& path) {
        eng::SceneObject* o = ui::FindObj(row->sceneObject(), path);
        return o != nullptr && o->activeSelf();
    }
    static eng::Button* Btn(FriendInfoItem* row, const std::string& path) {
        return ui::FindComp<eng::Button>(row->sceneObject(), path);
    }
    void SelectTab(int i) {
        // Needs the frame to exist, so OpenFriends comes first.
        Friends()->TabPanel()->Select(i);
        th().Step(3);
    }
    // Waits for the tab's loading mark to go.
    bool Loaded(int tab) {
        // Select the tab first: the mark of a hidden tab reads as inactive, and the wait would end
        // at once.
        return StepUntil([&] { return !FActive(ListPath(tab) + "/Bottom/Loading"); });
    }

    // The profile lookups sent, as "uid|aid", in order.
    std::vector<std::string> ProfileLookups() {
        std::vector<std::string> out;
        for (const RecordedRequest& r : social->Requests(UserProfileController::PROFILE_PATH)) {
            proto::UserProfileReq q;
            // A body that cannot be parsed still gets an entry, so the number and order of lookups
            // stay true.
            out.push_back(q.ParseFromString(r.body) ? q.uid() + "|" + q.aid() : "<garbled>");
        }
        return out;
    }

    // Not owned; they point at the objects SetUp registered.
    FriendModel* model = nullptr;
    FriendController* controller = nullptr;
    QRCodeService* qr = nullptr;
};

} // namespace skarn::test
