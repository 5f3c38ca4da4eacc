/*
 * Runs one flier's flight: SetData fills the image sequence and the tween, PlayAnimation switches
 * the object on and starts the tween from its beginning, and the tween's end calls the flight's
 * callback. SetData has to come before PlayAnimation, which plays whatever values the tween last
 * received.
 */
#include "game/garage/ui/SeqImgItem.h"

#include "framework/core/app/SafeAction.h"
#include "framework/ui/images/OrnImage.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn {

void SeqImgItem::Cache() {
    // Clones start switched off, before OnCreate: the parts are looked up on first use.
    if (seqImg == nullptr) seqImg = sceneObject()->GetComponent<orn::OrnSequenceImage>();
    if (tweenPos == nullptr) {
        tweenPos = sceneObject()->GetComponent<eng::TweenPosition>();
        if (tweenPos != nullptr) {
            tweenPos->SetEnabled(false);
            // From and To are local points of the container by the time they get here.
            tweenPos->worldSpace = false;
            // Set once per clone: the handler reads CurData when the tween ends, so it serves
            // later flights too.
            tweenPos->SetOnFinished(orn::SafeAction::Wrap<>(this, [this] { OnTweenFinished(); }));
        }
    }
}

void SeqImgItem::SetData(const SeqImgData& data) {
    Cache();
    CurData = data;
    if (seqImg != nullptr) seqImg->SetData(data.SeqImgPrefix, data.SeqImgNum);
    if (tweenPos != nullptr) {
        tweenPos->from = data.From;
        tweenPos->to = data.To;
        tweenPos->duration = data.Duration;
        tweenPos->delay = data.Delay;
    }
}

void SeqImgItem::PlayAnimation() {
    Cache();
    sceneObject()->SetActive(true);
    if (tweenPos == nullptr) return;
    tweenPos->ResetToBeginning();
    tweenPos->PlayForward();
}

void SeqImgItem::PreloadImages(const std::string& prefix, int count) {
    Cache();
    if (seqImg != nullptr) seqImg->SetData(prefix, count);
}

void SeqImgItem::OnTweenFinished() {
    // Copied first: the callback may hand this flier to another flight.
    std::function<void(SeqImgItem*)> cb = CurData.FinishCallback;
    if (cb) cb(this);
}

} // namespace skarn
