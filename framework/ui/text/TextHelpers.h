#pragma once
// Text components: a label bound to a text id with format values (LocalizationText), the label's font
// following the language (FontSelector), an animated "..." (EllipsisTxtAnimation) and a layout element sized
// by its label up to a maximum (OrnControlTextSize).
// - Texts and the font come through the localisation seam (Localization.h).
// - Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/scene/Component.h"
#include "platform/engine/ui/Layout.h"

namespace eng {
class Object;
class Text;
} // namespace eng

namespace orn {

class LocalizationText : public eng::Behaviour {
public:
    void OnCreate() override;

    // Null (no id) differs from the empty id.
    const std::optional<std::string>& LocalizationID() const { return curLocalizationID; }
    void SetLocalizationID(std::optional<std::string> id);
    eng::Text* text() const;
    void SetText(const std::string& content);
    void SetParams(const std::vector<std::string>& args);
    void ClearParams();
    const std::vector<std::string>& Params() const { return stringParams; }

    std::optional<std::string> curLocalizationID;

private:
    void UpdateText();
    std::vector<std::string> stringParams;
};

class FontSelector : public eng::Behaviour {
public:
    void OnCreate() override;
    // Puts the current language's font on the label when it changed (a source's non-font object is kept
    // here but not applied).
    void UpdateFont();
    // The font last taken from the source.
    const std::shared_ptr<eng::Object>& CurFont() const { return curFont; }

private:
    eng::Text* text = nullptr;
    std::shared_ptr<eng::Object> curFont;
};

class EllipsisTxtAnimation : public eng::Behaviour {
public:
    void Start() override;
    void OnEnable() override;
    void Update() override;

    float duration = 0.4f;

private:
    eng::Text* txt = nullptr;
    float timer = 0;
};

class OrnControlTextSize : public eng::Behaviour, public eng::ILayoutElement {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    float minWidth() const override;
    float preferredWidth() const override;
    float flexibleWidth() const override;
    float minHeight() const override;
    float preferredHeight() const override;
    float flexibleHeight() const override;
    int layoutPriority() const override { return 1; }

    float maxPreferredWidth = 0;
    float maxPreferredHeight = 0;

private:
    eng::Text* Label() const;
    mutable eng::Text* curTxt = nullptr;
    bool cached = false;
};

} // namespace orn
