/*
 * Turns animation clip events on the chest into object visibility and named events. Clip events
 * reach the methods by their registered names; the methods switch the blast effect and the
 * opened-chest group, or emit through AnimationEventDispatcher, or do both. The visible states go
 * from everything hidden, through the blast, to the opened chest, in the order the clips call
 * them.
 */
#include "game/store/ui/ChestAnimatorHook.h"

#include <string_view>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {
namespace {

using orn::AnimationEvents;

// The static initialiser makes registration happen once per process, although both constructors
// call this. The strings must match the event names in the clips.
void RegisterClipMembers() {
    static const bool once = [] {
        using H = ChestAnimatorHook;
        eng::AnimationEvents::Register<H>("OnChestInStart", &H::OnChestInStart);
        eng::AnimationEvents::Register<H>("OnChestIn", &H::OnChestIn);
        eng::AnimationEvents::Register<H>("OnChestDropDownFinished", &H::OnChestDropDownFinished);
        eng::AnimationEvents::Register<H>("OnPressIn", &H::OnPressIn);
        eng::AnimationEvents::Register<H>("OnChestBlast", &H::OnChestBlast);
        eng::AnimationEvents::Register<H>("OnBlastIn", &H::OnBlastIn);
        eng::AnimationEvents::Register<H>("OnChestOpened", &H::OnChestOpened);
        eng::AnimationEvents::Register<H>("DisableAllFX", &H::DisableAllFX);
        return true;
    }();
    (void)once;
}

// A reference that resolves to nothing is skipped, so a chest may lack some effects.
void SetActive(const eng::Ref<eng::SceneObject>& o, bool on) {
    if (eng::SceneObject* so = o.Get()) so->SetActive(on);
}

void Emit(std::string_view name) {
    orn::AnimationEventDispatcher::Instance().Emit(name);
}

} // namespace

ChestAnimatorHook::ChestAnimatorHook() {
    RegisterClipMembers();
}

// A hand-written copy must list each reference field; a new one left out here would be empty in
// the copy.
ChestAnimatorHook::ChestAnimatorHook(const ChestAnimatorHook& o)
    : eng::Behaviour(o), ChestBoxObj(o.ChestBoxObj), Fx_ChestBlast(o.Fx_ChestBlast),
      Fx_ChestBone011(o.Fx_ChestBone011), Fx_ChestBone018_cone02(o.Fx_ChestBone018_cone02),
      Fx_ChestBone018_cone02_purple(o.Fx_ChestBone018_cone02_purple),
      Fx_ChestBone018_wenhao(o.Fx_ChestBone018_wenhao),
      Fx_ChestBone018_wenhao_purple(o.Fx_ChestBone018_wenhao_purple) {
    RegisterClipMembers();
}

// A new reference field belongs here too, or visitors of the object's references miss it.
void ChestAnimatorHook::VisitRefs(eng::RefVisitor& v) {
    v(ChestBoxObj, Fx_ChestBlast, Fx_ChestBone011, Fx_ChestBone018_cone02, Fx_ChestBone018_cone02_purple,
      Fx_ChestBone018_wenhao, Fx_ChestBone018_wenhao_purple);
}

void ChestAnimatorHook::ShowOpened(bool on) {
    SetActive(Fx_ChestBone011, on);
    SetActive(Fx_ChestBone018_cone02, on);
    SetActive(Fx_ChestBone018_cone02_purple, on);
    SetActive(Fx_ChestBone018_wenhao, on);
    SetActive(Fx_ChestBone018_wenhao_purple, on);
    SetActive(ChestBoxObj, on);
}

void ChestAnimatorHook::OnChestInStart() {
    SetActive(Fx_ChestBlast, false);
    ShowOpened(false);
}

void ChestAnimatorHook::OnChestIn() {
    Emit(AnimationEvents::CHEST_IN_EVENT);
}

void ChestAnimatorHook::OnChestDropDownFinished() {
    Emit(AnimationEvents::CHEST_DROP_DOWN_FINISHED);
}

void ChestAnimatorHook::OnPressIn() {
    OnChestInStart();
}

void ChestAnimatorHook::OnChestBlast() {
    SetActive(Fx_ChestBlast, true);
    Emit(AnimationEvents::CHEST_BLAST_EVENT);
}

// Visibility changes come before the emit, so listeners that run during it find the blast off and
// the opened chest on.
void ChestAnimatorHook::OnBlastIn() {
    SetActive(Fx_ChestBlast, false);
    ShowOpened(true);
    Emit(AnimationEvents::CHEST_BLAST_IN_EVENT);
}

void ChestAnimatorHook::OnChestOpened() {
    Emit(AnimationEvents::CHEST_OPENED_EVENT);
}

// Hides the opened group including ChestBoxObj; Fx_ChestBlast keeps its state.
void ChestAnimatorHook::DisableAllFX() {
    ShowOpened(false);
}

} // namespace skarn
