#include "framework/ui/text/TextHelpers.h"

#include "framework/ui/text/Localization.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"

namespace orn {

void LocalizationText::OnCreate() {
    UpdateText();
}

eng::Text* LocalizationText::text() const {
    return sceneObject()->GetComponent<eng::Text>();
}

void LocalizationText::SetLocalizationID(std::optional<std::string> id) {
    if (id == curLocalizationID) return;
    curLocalizationID = std::move(id);
    UpdateText();
}

void LocalizationText::UpdateText() {
    if (!curLocalizationID || curLocalizationID->empty()) return;
    eng::Text* label = text();
    if (label == nullptr) return;
    if (stringParams.empty()) {
        label->SetText(Localization::GetLocString(*curLocalizationID));
    } else {
        label->SetText(Localization::GetLocFormatString(*curLocalizationID, stringParams));
    }
}

void LocalizationText::SetText(const std::string& content) {
    if (eng::Text* label = text()) label->SetText(content);
    SetLocalizationID(std::string());
}

void LocalizationText::SetParams(const std::vector<std::string>& args) {
    stringParams.insert(stringParams.end(), args.begin(), args.end());
    UpdateText();
}

void LocalizationText::ClearParams() {
    stringParams.clear();
    UpdateText();
}

void FontSelector::OnCreate() {
    text = sceneObject()->GetComponent<eng::Text>();
    UpdateFont();
}

void FontSelector::UpdateFont() {
    std::shared_ptr<eng::Object> font = Localization::GetCurFont();
    if (!font || font == curFont) return;
    // Only a real font reaches the label; anything else the source gives is kept but not applied.
    curFont = std::move(font);
    if (text != nullptr) {
        if (auto f = std::dynamic_pointer_cast<eng::Font>(curFont)) text->SetFont(std::move(f));
    }
}

void EllipsisTxtAnimation::Start() {
    txt = sceneObject()->GetComponent<eng::Text>();
    if (txt != nullptr) txt->SetText("");
}

void EllipsisTxtAnimation::OnEnable() {
    timer = 0;
}

void EllipsisTxtAnimation::Update() {
    if (txt == nullptr) return;
    timer += eng::Time::deltaTime();
    const float d = duration;
    if (timer <= d) {
        txt->SetText(".");
    } else if (timer <= 2 * d) {
        txt->SetText("..");
    } else if (timer <= 3 * d) {
        txt->SetText("...");
    } else if (timer <= 4 * d) {
        txt->SetText("");
    } else {
        timer = 0;
    }
}

eng::Text* OrnControlTextSize::Label() const {
    if (curTxt == nullptr) curTxt = sceneObject()->GetComponent<eng::Text>();
    return curTxt;
}

void OrnControlTextSize::CalculateLayoutInputHorizontal() {
    if (!cached) curTxt = sceneObject()->GetComponent<eng::Text>();
}

void OrnControlTextSize::CalculateLayoutInputVertical() {
    if (!cached) curTxt = sceneObject()->GetComponent<eng::Text>();
}

float OrnControlTextSize::minWidth() const {
    eng::Text* t = Label();
    return t != nullptr ? t->minWidth() : 0.0f;
}

float OrnControlTextSize::preferredWidth() const {
    eng::Text* t = Label();
    if (t == nullptr) return 0.0f;
    float w = t->preferredWidth();
    if (!eng::Mathf::Approximately(maxPreferredWidth, 0.0f) && w > maxPreferredWidth)
        return maxPreferredWidth;
    return w;
}

float OrnControlTextSize::flexibleWidth() const {
    eng::Text* t = Label();
    return t != nullptr ? t->flexibleWidth() : -1.0f;
}

float OrnControlTextSize::minHeight() const {
    eng::Text* t = Label();
    return t != nullptr ? t->minHeight() : 0.0f;
}

float OrnControlTextSize::preferredHeight() const {
    eng::Text* t = Label();
    if (t == nullptr) return 0.0f;
    float h = t->preferredHeight();
    if (!eng::Mathf::Approximately(maxPreferredHeight, 0.0f) && h > maxPreferredHeight)
        return maxPreferredHeight;
    return h;
}

float OrnControlTextSize::flexibleHeight() const {
    eng::Text* t = Label();
    return t != nullptr ? t->flexibleHeight() : -1.0f;
}

} // namespace orn
