/*
 * Clamps values to a fill between 0 and 1 and writes them to an image, a label and an icon,
 * skipping parts that are not set. BlueProgressBar sits on top of OrnProgressBar: SetProgress
 * either draws at once or stores a target that Update approaches frame by frame. Both ways end in
 * Display, which records the shown value and passes fill and text down to the bar.
 */
#include "framework/ui/widget/OrnProgressBars.h"

#include <cmath>
#include <cstdio>

#include "framework/ui/text/Localization.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"

namespace orn {

// --- OrnProgressBar

void OrnProgressBar::SetPercent(float p) {
    // NaN counts as empty.
    p = !(p > 0) ? 0.0f : (p > 1 ? 1.0f : p);
    // The comparison uses the clamped value, so 1.5 on a full bar changes nothing.
    if (p == m_Percent) return;
    m_Percent = p;
    m_PercentDirty = true;
    Refresh();
}

void OrnProgressBar::SetShowLabel(bool v) {
    if (v == m_ShowLabel) return;
    m_ShowLabel = v;
    if (eng::Text* t = m_Txt.Get()) t->sceneObject()->SetActive(v);
}

void OrnProgressBar::SetShowIcon(bool v) {
    if (v == m_ShowIcon) return;
    m_ShowIcon = v;
    if (eng::Image* i = m_Icon.Get()) i->sceneObject()->SetActive(v);
}

void OrnProgressBar::SetText(const std::string& text) {
    if (eng::Text* t = m_Txt.Get()) t->SetText(text);
}

void OrnProgressBar::SetIconSprite(std::shared_ptr<eng::Sprite> sprite) {
    if (eng::Image* i = m_Icon.Get()) i->SetSprite(std::move(sprite));
}

void OrnProgressBar::Refresh() {
    ++refreshes_;
    if (eng::Image* f = m_Front.Get()) f->fillAmount = m_Percent;
    if (m_ShowLabel && autoDisplayPercentInLabel) {
        char num[32];
        std::snprintf(num, sizeof num, "%.2f", static_cast<double>(m_Percent) * 100.0);
        SetText(prefixForAutoPercentLabel + "<b>" + num + "%</b>");
    }
    m_PercentDirty = false;
}

// InitFlags leaves the objects alone, so the flags are applied to them here. Marking the bar dirty
// makes the next Update redraw it even if the percentage never changed from its initial 1.
void OrnProgressBar::OnEnable() {
    m_PercentDirty = true;
    if (eng::Text* t = m_Txt.Get()) t->sceneObject()->SetActive(m_ShowLabel);
    if (eng::Image* i = m_Icon.Get()) i->sceneObject()->SetActive(m_ShowIcon);
}

void OrnProgressBar::OnDisable() {
    m_PercentDirty = false;
}

void OrnProgressBar::Update() {
    if (m_PercentDirty) Refresh();
}

// --- BlueProgressBar

void BlueProgressBar::SetProgress(std::int32_t curVal, std::int32_t maxVal, bool skipAnim, bool skipText,
                                  bool asPct) {
    skipTextAnim = skipText;
    displayAsPct = asPct;
    // A maximum of zero counts as full, which also avoids the division.
    float fraction = eng::Mathf::Approximately(static_cast<float>(maxVal), 0.0f)
                         ? 1.0f
                         : static_cast<float>(curVal) / static_cast<float>(maxVal);
    fraction = !(fraction > 0) ? 0.0f : (fraction > 1 ? 1.0f : fraction);
    if (skipAnim) {
        curValue = curVal;
        maxValue = maxVal;
        percent = fraction;
        Display(curVal, maxVal, fraction);
        return;
    }
    newCurValue = curVal;
    newMaxValue = maxVal;
    newPercent = fraction;
    // Display keeps percent and curValue at what is on screen, so a call in the middle of an
    // animation continues from there without a jump.
    startPercent = percent;
    startCurVal = curValue;
    timePassed = 0;
    animStarted_ = true;
}

void BlueProgressBar::Update() {
    if (!animStarted_) return;
    timePassed += eng::Time::deltaTime();
    if (timePassed < ANIM_TIME) {
        const float t = timePassed / ANIM_TIME;
        const float fraction = startPercent + (newPercent - startPercent) * t;
        std::int32_t number = newCurValue;
        if (!skipTextAnim) {
            // The difference is taken in double because two 32-bit values can lie further apart
            // than an int holds. Going from 10 to 20 at t = 0.25 gives 12.5, shown as 12.
            const double n = startCurVal + (static_cast<double>(newCurValue) - startCurVal) * t;
            number = static_cast<std::int32_t>(std::trunc(n));
        }
        Display(number, newMaxValue, fraction);
        return;
    }
    maxValue = newMaxValue;
    // This must be cleared before the callback: a SetProgress made inside it sets the flag again,
    // and clearing it later would stop that new animation.
    animStarted_ = false;
    timePassed = 0;
    if (AnimFinishCallback) {
        // The callback may start another animation; the final update still shows this one's target.
        const std::int32_t cur = newCurValue, max = newMaxValue;
        const float pct = newPercent;
        AnimFinishCallback();
        Display(cur, max, pct);
        return;
    }
    Display(newCurValue, newMaxValue, newPercent);
}

// The number is not clamped, so 15 of 10 reads 150% in percentage mode although the fill stops at
// 1. Integer division drops the remainder: 2 of 3 gives 66%.
std::string BlueProgressBar::TextFor(std::int32_t number, std::int32_t maximum) const {
    if (maximum == 0) return std::to_string(number);
    if (displayAsPct) {
        // 64-bit: number * 100 leaves the int range above 21,474,836.
        const std::int64_t pct = static_cast<std::int64_t>(number) * 100 / maximum;
        return std::to_string(pct) + "%";
    }
    if (number >= maximum) return std::to_string(number) + "/" + std::to_string(maximum);
    const std::string values[] = {std::to_string(number), std::to_string(maximum)};
    return Localization::GetLocFormatString(NOT_ENOUGH_FORMAT_ID, values);
}

void BlueProgressBar::Display(std::int32_t number, std::int32_t maximum, float fraction) {
    percent = fraction;
    curValue = number;
    if (OrnProgressBar* bar = progressBar.Get()) bar->SetPercent(fraction);
    if (eng::Image* img = frontImg.Get()) img->SetColor(fraction < 1 ? INCOMPLETE_COLOR : COMPLETE_COLOR);
    // The text goes last because SetPercent may refresh the bar and write its automatic percentage
    // label.
    if (OrnProgressBar* bar = progressBar.Get()) bar->SetText(TextFor(number, maximum));
}

} // namespace orn
