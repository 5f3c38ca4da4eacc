#pragma once
// One reward flier (the component of "seq_img_item.prefab"): a looping image sequence moved by a position
// tween within its container; its flight's finish callback runs when the tween ends. Main thread only.
#include <functional>
#include <string>

#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"

namespace eng {
class TweenPosition;
} // namespace eng
namespace orn {
class OrnSequenceImage;
} // namespace orn

namespace skarn {

class SeqImgItem : public eng::Behaviour {
public:
    // One flight. A copy shares the callback's captured state.
    struct SeqImgData {
        // A screen point in a request; a local point of the container once the flight starts.
        eng::Vector3 From;
        eng::Vector3 To;
        float Duration = 0.0f;
        float Delay = 0.0f;
        std::string SeqImgPrefix;
        int SeqImgNum = 0;
        // Runs when the flier arrives; with null when the flight is dropped before it arrives.
        std::function<void(SeqImgItem*)> FinishCallback;
    };

    SeqImgItem() = default;
    // A clone finds its own parts.
    SeqImgItem(const SeqImgItem& o) : eng::Behaviour(o) {}

    void SetData(const SeqImgData& data);
    void PlayAnimation();
    // Sets the sequence only, so that its images load ahead of the first flight.
    void PreloadImages(const std::string& prefix, int count);

    orn::OrnSequenceImage* seqImg = nullptr;
    eng::TweenPosition* tweenPos = nullptr;
    SeqImgData CurData;

private:
    void Cache();
    void OnTweenFinished();
};

} // namespace skarn
