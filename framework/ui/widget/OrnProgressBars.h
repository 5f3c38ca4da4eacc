#pragma once
// Progress bars.
// - OrnProgressBar: a filled image, a label that may show the percentage by itself, an icon; refreshes at
//   once on a real change of Percent and every frame while dirty.
// - BlueProgressBar: value over maximum (or a percentage) on an OrnProgressBar, its own fill colour when
//   full, value changes animated over ANIM_TIME of game time.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/math/Color.h"
#include "platform/engine/scene/Component.h"

namespace eng {
class Image;
class Sprite;
class Text;
} // namespace eng

namespace orn {

class OrnProgressBar : public eng::Behaviour {
public:
    eng::Ref<eng::Text> m_Txt;
    eng::Ref<eng::Image> m_Icon;
    eng::Ref<eng::Image> m_Back;
    eng::Ref<eng::Image> m_Front;
    bool autoDisplayPercentInLabel = false;
    std::string prefixForAutoPercentLabel;

    float Percent() const { return m_Percent; }
    void SetPercent(float p);
    bool showLabel() const { return m_ShowLabel; }
    void SetShowLabel(bool v);
    bool showIcon() const { return m_ShowIcon; }
    void SetShowIcon(bool v);
    bool dirty() const { return m_PercentDirty; }
    // Display refreshes so far (a test probe).
    int refreshCount() const { return refreshes_; }

    void SetText(const std::string& text);
    void SetIconSprite(std::shared_ptr<eng::Sprite> sprite);

    // Sets the layout flags without touching the objects (asset set-up).
    void InitFlags(bool label, bool icon) {
        m_ShowLabel = label;
        m_ShowIcon = icon;
    }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void VisitRefs(eng::RefVisitor& v) override { v(m_Txt, m_Icon, m_Back, m_Front); }

private:
    void Refresh();
    float m_Percent = 1.0f;
    bool m_PercentDirty = false;
    bool m_ShowLabel = false;
    bool m_ShowIcon = false;
    int refreshes_ = 0;
};

class BlueProgressBar : public eng::Behaviour {
public:
    static constexpr float ANIM_TIME = 0.3f;
    static constexpr eng::Color INCOMPLETE_COLOR{33.0f / 255, 215.0f / 255, 252.0f / 255, 1};
    static constexpr eng::Color COMPLETE_COLOR{179.0f / 255, 229.0f / 255, 33.0f / 255, 1};
    static constexpr const char* NOT_ENOUGH_FORMAT_ID = "ID_COMMON_PROGRESS_BAR_NOT_ENOUGH_FORMAT";

    eng::Ref<OrnProgressBar> progressBar;
    eng::Ref<eng::Image> frontImg;
    std::function<void()> AnimFinishCallback;

    BlueProgressBar() = default;
    // The finish callback is screen code's: it stays with the original. The parts go with the copy (the
    // clone remaps them to its own objects).
    BlueProgressBar(const BlueProgressBar& o)
        : eng::Behaviour(o), progressBar(o.progressBar), frontImg(o.frontImg), curValue(o.curValue), maxValue(o.maxValue), percent(o.percent),
          displayAsPct(o.displayAsPct), skipTextAnim(o.skipTextAnim) {}

    void SetProgress(std::int32_t curVal, std::int32_t maxVal, bool skipAnim, bool skipTextAnim,
                     bool displayAsPct);

    std::int32_t curValue = 0;
    std::int32_t maxValue = 0;
    float percent = 0;
    bool animStarted() const { return animStarted_; }

    void Update() override;
    void VisitRefs(eng::RefVisitor& v) override { v(progressBar, frontImg); }

    // The label text for (number, maximum) in the current mode.
    std::string TextFor(std::int32_t number, std::int32_t maximum) const;

private:
    void Display(std::int32_t number, std::int32_t maximum, float fraction);

    float startPercent = 0;
    std::int32_t startCurVal = 0;
    std::int32_t newCurValue = 0;
    std::int32_t newMaxValue = 0;
    float newPercent = 0;
    bool animStarted_ = false;
    float timePassed = 0;
    bool displayAsPct = false;
    bool skipTextAnim = false;
};

} // namespace orn
