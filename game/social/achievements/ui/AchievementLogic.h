#pragma once
// The achievements screen "ui_achievement" on "ui_panel": one list with the current task of every chain.
// A complete task's claim flies its rewards to the top bar and fades the row out and in with the chain's
// next task (or marks the last one claimed).
// - Every opening asks the list again, with the loading mark up until the answer; claims update their rows
//   in place without re-sorting.
// - A row's claim is asked once until the row is filled again; a failed claim leaves its button ignoring
//   taps until then.
// - The fade-out end and the claim answer reach the row weakly. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/core/events/HandlerSet.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Animator;
class Button;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class Event;
class OrnImage;
class OrnProgressBar;
} // namespace orn

namespace skarn {

class AchievementController;
class AchievementModel;
class UserTask;

// On the row's "Container": the "Fadeout" clip's end event calls FadeoutEnd.
class AchievementItemContainer : public eng::Behaviour {
public:
    AchievementItemContainer();
    AchievementItemContainer(const AchievementItemContainer& o);
    std::function<void()> cb;
    void FadeoutEnd();
};

// One row: the list element is the model's shared UserTask.
class AchievementItem : public orn::OrnDynamicScrollViewItem {
public:
    struct Element : orn::ScrollElement {
        explicit Element(std::shared_ptr<UserTask> t) : task(std::move(t)) {}
        std::shared_ptr<UserTask> task;
    };

    AchievementItem() = default;
    AchievementItem(const AchievementItem& o) : orn::OrnDynamicScrollViewItem(o) {}
    ~AchievementItem() override;

    void OnCreated() override;
    void SetData(const orn::ScrollElement* element) override;
    void OnClaimClicked();
    void OnDestroy() override;

    const std::shared_ptr<UserTask>& Task() const { return userTask; }
    bool Clicked() const { return _clicked; }

private:
    void Find();
    void Fill();
    void OnClaimed(bool ok);
    void OnFadeoutEnd();

    eng::Weak<eng::Text> desc;
    eng::Weak<eng::SceneObject> redeemer[2];
    eng::Weak<orn::OrnImage> redeemerImage[2];
    eng::Weak<eng::Text> redeemerNum[2];
    eng::Weak<orn::OrnProgressBar> progress;
    eng::Weak<eng::Button> btnClaim;
    eng::Weak<eng::SceneObject> claimed;
    eng::Weak<eng::Animator> animator;
    eng::Weak<AchievementItemContainer> container;
    std::shared_ptr<UserTask> userTask;
    bool _clicked = false;
    bool found_ = false;
};

class AchievementLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* ID = "ui_achievement";
    static constexpr const char* LAYER = "ui_panel";

    static orn::GUIFrameInfoPtr MakeFrameInfo(std::shared_ptr<AchievementLogic> logic);

    AchievementLogic();
    ~AchievementLogic() override;

    void OnInitialize() override;
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionInEnd() override;
    void OnDestroy() override;
    void OnUserDataChanged(const orn::Event& e);

    orn::OrnDynamicScrollView* ScrollView() const { return scrollView.Get(); }

private:
    void Unregister();

    eng::Weak<orn::OrnDynamicScrollView> scrollView;
    eng::Weak<eng::SceneObject> loading;
    AchievementController* controller = nullptr;
    AchievementModel* model = nullptr;
    orn::HandlerSet registered;
};

} // namespace skarn
