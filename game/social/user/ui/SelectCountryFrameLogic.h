#pragma once
// The country popup "ui_select_country" on "ui_popup" (closed type Destroy): every enabled `country_code`
// row as a flag, ordered by English name, the current one marked; a press sends the change at once.
// - The rows are rebuilt from the table each time the popup comes in.
// - Row presses and answers reach the logic only while it lives. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/net/http/HttpRequest.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
}

namespace skarn {

class SelectCountryFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnDestroy() override;

    void PrepareCountryData();
    void UpdateView();
    void OnCountrySelected(const std::string& country);
    void OnCloseClicked();

    const orn::ScrollElementList& Rows() const { return *countryCodeList; }

private:
    void OnChangeAnswered(orn::HttpResponse& rsp);

    eng::Weak<eng::Button> closeBtn;
    eng::Weak<orn::OrnDynamicScrollView> countryScrollView;
    std::shared_ptr<orn::ScrollElementList> countryCodeList = std::make_shared<orn::ScrollElementList>();
    bool destroyed_ = false;
};

} // namespace skarn
