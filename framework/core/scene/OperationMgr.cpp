/*
 * Ties one listener to the running application's input action manager. The manager is looked up
 * afresh for each call, so registering and unregistering are skipped when there is no application
 * or input manager.
 */
#include "framework/core/scene/OperationMgr.h"

#include "framework/core/app/App.h"

namespace orn {

namespace {

InputActionMgr* CurrentActionMgr() {
    App* app = App::Instance();
    if (app == nullptr) return nullptr;
    InputMgr* input = app->GetInputMgr();
    return input != nullptr ? &input->ActionMgr() : nullptr;
}

} // namespace

OperationMgr::~OperationMgr() {
    if (InputActionMgr* mgr = CurrentActionMgr()) mgr->UnRegisterListener(&listener_);
}

void OperationMgr::OnStart() {
    // The lambda calls a virtual method, so an override in a derived class receives the action.
    listener_.callBack = [this](const std::shared_ptr<InputAction>& action) { CaptureInputAction(action); };
    listener_.prior = InputActionPrior::INPUT_OP;
    listener_.active = true;
    if (InputActionMgr* mgr = CurrentActionMgr()) mgr->RegisterListener(&listener_);
}

void OperationMgr::OnDestroy() {
    if (InputActionMgr* mgr = CurrentActionMgr()) mgr->UnRegisterListener(&listener_);
}

} // namespace orn
