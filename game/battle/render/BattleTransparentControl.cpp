#include "game/battle/render/BattleTransparentControl.h"

#include <algorithm>
#include <cmath>

#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/render/BattleMaterialCollectionMgr.h"
#include "game/battle/render/DynamicBatchMaterialControl.h"
#include "game/battle/render/MaterialRenderState.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {

const std::vector<std::shared_ptr<eng::Material>> kNone;
const std::shared_ptr<eng::Material> kNoMaterial;

// Gives the renderer `want` unless it has it already; a single slot is replaced in place, with no new array.
void Assign(eng::Renderer& r, const std::vector<std::shared_ptr<eng::Material>>& want) {
    const auto& have = r.sharedMaterials();
    if (have == want) return;
    if (have.size() == 1 && want.size() == 1) {
        r.SetSharedMaterial(want[0]);
    } else {
        r.SetSharedMaterials(want);
    }
}

} // namespace

BattleTransparentControl::BattleTransparentControl(TransparentControlConfig config,
                                                   std::shared_ptr<DynamicBatchMaterialControl> dbm)
    : config_(std::move(config)) {
    hadTarget_ = config_.target.Get() != nullptr;
    if (config_.batchingStrt == BatchingStrategy::General && dbm) {
        dbm_ = std::move(dbm);
    } else if (config_.batchingStrt != BatchingStrategy::None) {
        for (const auto& w : config_.renderers) {
            eng::Renderer* r = w.Get();
            if (r == nullptr) continue;
            Slot s;
            s.renderer = w;
            s.shared = r->sharedMaterials();
            s.copies.reserve(s.shared.size());
            for (const auto& m : s.shared)
                s.copies.push_back(m ? std::make_shared<eng::Material>(*m) : nullptr);
            slots_.push_back(std::move(s));
        }
    }
}

BattleTransparentControl::~BattleTransparentControl() {
    Destroy();
}

void BattleTransparentControl::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (dbm_) dbm_->Destroy();
    dbm_.reset();
    slots_.clear();
    own_.clear();
    Stop(show_);
    Stop(semishow_);
    Stop(hide_);
    Stop(checkHide_);
    config_ = TransparentControlConfig();
}

void BattleTransparentControl::Stop(eng::RoutineHandle& h) {
    if (h) orn::CoroutineMgr::StopCo(h);
    h = {};
}

std::size_t BattleTransparentControl::SlotCount() const {
    if (dbm_) return dbm_->Count();
    if (config_.batchingStrt == BatchingStrategy::None) return config_.renderers.size();
    return slots_.size();
}

eng::Renderer* BattleTransparentControl::RendererAt(std::size_t i) const {
    if (dbm_) return dbm_->RendererAt(i);
    if (config_.batchingStrt == BatchingStrategy::None) return config_.renderers[i].Get();
    return slots_[i].renderer.Get();
}

const std::vector<std::shared_ptr<eng::Material>>& BattleTransparentControl::SharedAt(std::size_t i) const {
    if (dbm_) return dbm_->SharedMaterials(i);
    return i < slots_.size() ? slots_[i].shared : kNone;
}

const std::vector<std::shared_ptr<eng::Material>>& BattleTransparentControl::CopiesAt(std::size_t i) const {
    if (dbm_) return dbm_->CopyMaterials(i);
    return i < slots_.size() ? slots_[i].copies : kNone;
}

std::size_t BattleTransparentControl::MaterialCount(std::size_t slot, eng::Renderer& r) const {
    if (config_.batchingStrt == BatchingStrategy::None) return r.sharedMaterials().size();
    return SharedAt(slot).size();
}

const std::shared_ptr<eng::Material>& BattleTransparentControl::GetMatInstance(std::size_t slot, eng::Renderer& r,
                                                                               std::size_t index) {
    switch (config_.batchingStrt) {
    case BatchingStrategy::General: {
        const auto& copies = CopiesAt(slot);
        return index < copies.size() ? copies[index] : kNoMaterial;
    }
    case BatchingStrategy::MaterialMgr: // its writes and render state go through the collection
    case BatchingStrategy::None:
        break;
    }
    const auto& own = r.materials();
    return index < own.size() ? own[index] : kNoMaterial;
}

const std::shared_ptr<eng::Material>& BattleTransparentControl::VariantFor(const std::shared_ptr<eng::Material>& src,
                                                                           float value) {
    if (src && src.get() == memoSrc_) return *memoVariant_;
    const auto& m = config_.MaterialMgr->GetFloatMaterial(src, config_.transparentField, value);
    // A source without the property keeps its own material for the slot.
    if (!m) return src;
    // A shared variant keeps its state between requests: only a changed one needs the full write, and
    // controls asking for it in a row (actors fading together) check it once.
    const bool transparent = !eng::Mathf::Approximately(value, 1.0f);
    const std::int64_t note = transparent ? (std::int64_t{1} << 32) + config_.transparentQueueOffset : 0;
    std::int64_t& checked = config_.MaterialMgr->LastVariantNote();
    if (checked != note) {
        if (m->renderQueue() != (transparent ? 3000 + config_.transparentQueueOffset : 2000) ||
            m->GetTag("RenderType") != (transparent ? "Transparent" : "Opaque"))
            SetMaterialRenderState(*m, transparent, config_.transparentQueueOffset);
        checked = note;
    }
    memoSrc_ = src.get();
    memoVariant_ = &m;
    return m;
}

void BattleTransparentControl::SetTransparentTag(bool on) {
    if (config_.batchingStrt == BatchingStrategy::MaterialMgr) return;
    for (std::size_t s = 0; s < SlotCount(); ++s) {
        eng::Renderer* r = RendererAt(s);
        if (r == nullptr) continue;
        for (std::size_t i = 0, n = MaterialCount(s, *r); i < n; ++i) {
            if (const auto& m = GetMatInstance(s, *r, i))
                SetMaterialRenderState(*m, on, config_.transparentQueueOffset);
        }
    }
}

void BattleTransparentControl::SetShadow(bool on) {
    if (!config_.setShadow) return;
    for (std::size_t s = 0; s < SlotCount(); ++s) {
        if (eng::Renderer* r = RendererAt(s))
            r->shadowCastingMode = on ? eng::ShadowCastingMode::On : eng::ShadowCastingMode::Off;
    }
}

void BattleTransparentControl::SetTransparent(float value) {
    if (destroyed_) return;
    // NaN counts as 0, so no variant is keyed by garbage.
    transparent_ = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    switch (config_.batchingStrt) {
    case BatchingStrategy::None:
        WriteOwn();
        return;
    case BatchingStrategy::MaterialMgr:
        WriteVariants();
        return;
    case BatchingStrategy::General:
        break;
    }
    const bool opaque = eng::Mathf::Approximately(transparent_, 1.0f);
    const eng::Material* written = nullptr;
    for (std::size_t s = 0; s < SlotCount(); ++s) {
        eng::Renderer* r = RendererAt(s);
        if (r == nullptr) continue;
        for (std::size_t i = 0, n = MaterialCount(s, *r); i < n; ++i) {
            const auto& m = GetMatInstance(s, *r, i);
            if (m && m.get() != written && m->HasProperty(config_.transparentField)) {
                m->SetFloat(config_.transparentField, transparent_);
                written = m.get();
            }
        }
        Assign(*r, opaque ? SharedAt(s) : CopiesAt(s));
    }
}

void BattleTransparentControl::WriteOwn() {
    const std::string& field = config_.transparentField;
    if (field != ownField_) {
        own_.clear();
        ownField_ = field;
    }
    own_.resize(config_.renderers.size());
    const eng::Material* written = nullptr;
    for (std::size_t s = 0; s < config_.renderers.size(); ++s) {
        eng::Renderer* r = config_.renderers[s].Get();
        if (r == nullptr) continue;
        OwnSlot& slot = own_[s];
        if (slot.renderer != r->GetInstanceID() || slot.version != r->materialsVersion()) {
            slot.materials.clear();
            for (const auto& m : r->materials())
                if (m) slot.materials.push_back({m.get(), nullptr, false});
            slot.renderer = r->GetInstanceID();
            slot.version = r->materialsVersion();
        }
        for (OwnMaterial& m : slot.materials) {
            if (m.shader != m.material->shader().get()) {
                m.shader = m.material->shader().get();
                m.hasField = m.material->HasProperty(field);
            }
            if (m.hasField && m.material != written) {
                m.material->SetFloat(field, transparent_);
                written = m.material;
            }
        }
    }
}

// Every slot of one source shares its variant within the call, and a material written once has its value:
// slots sharing them cost a pointer compare. Without a collection the renderers' own copies take the value.
void BattleTransparentControl::WriteVariants() {
    const std::string& field = config_.transparentField;
    BattleMaterialCollectionMgr* const mgr = config_.MaterialMgr;
    memoSrc_ = nullptr;
    memoVariant_ = nullptr;
    const eng::Material* written = nullptr;
    for (Slot& slot : slots_) {
        eng::Renderer* r = slot.renderer.Get();
        if (r == nullptr) continue;
        const std::size_t n = slot.shared.size();
        const auto& have = r->sharedMaterials();
        // Whether the renderer already shows the slots' materials: then no array is built.
        bool same = have.size() == n;
        if (!same) scratch_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& src = slot.shared[i];
            const auto& own = mgr != nullptr ? kNone : r->materials();
            const auto& m = mgr != nullptr ? VariantFor(src, transparent_) : i < own.size() ? own[i] : kNoMaterial;
            if (m && m.get() != written) {
                if (mgr == nullptr) {
                    if (m->HasProperty(field)) m->SetFloat(field, transparent_);
                } else if (m != src) {
                    // A variant has the field (a source kept in its place has not); actors fading together
                    // write one value into it, once.
                    float& had = mgr->LastVariantValue();
                    if (had != transparent_) {
                        m->SetFloat(field, transparent_);
                        had = transparent_;
                    }
                }
                written = m.get();
            }
            if (n == 1 && same) {
                // One slot: replaced in place, no array.
                if (have[0] != m) r->SetSharedMaterial(m);
                continue;
            }
            if (same && have[i] != m) {
                same = false;
                scratch_.assign(have.begin(), have.end());
            }
            if (!same) scratch_[i] = m;
        }
        if (!same) Assign(*r, scratch_);
    }
}

void BattleTransparentControl::ActivateTarget() {
    if (eng::SceneObject* t = config_.target.Get(); t != nullptr && !t->activeSelf()) t->SetActive(true);
}

bool BattleTransparentControl::TargetGone() const {
    return hadTarget_ && config_.target.Get() == nullptr;
}

void BattleTransparentControl::Show(bool animated) {
    if (destroyed_) return;
    dohide_ = dosemishow_ = docheckhide_ = false;
    if (config_.checkShow && !config_.checkShow()) return;
    ActivateTarget();
    if (doshow_) return;
    doshow_ = true;
    Stop(checkHide_);
    Stop(hide_);
    Stop(semishow_);
    if (!animated) {
        SetTransparent(1.0f);
        SetTransparentTag(false);
        SetShadow(true);
        return;
    }
    Stop(show_);
    show_ = orn::CoroutineMgr::RunCo(FadeRoutine(eng::Weak<BattleTransparentControl>(this), FadeKind::Show));
}

void BattleTransparentControl::SemiTransparentShow() {
    if (destroyed_) return;
    dohide_ = doshow_ = docheckhide_ = false;
    if (config_.checkSemiShow && !config_.checkSemiShow()) return;
    ActivateTarget();
    if (dosemishow_) return;
    dosemishow_ = true;
    Stop(checkHide_);
    Stop(hide_);
    Stop(show_);
    SetTransparentTag(true);
    SetShadow(false);
    Stop(semishow_);
    semishow_ = orn::CoroutineMgr::RunCo(FadeRoutine(eng::Weak<BattleTransparentControl>(this), FadeKind::SemiShow));
}

void BattleTransparentControl::Hide() {
    if (destroyed_) return;
    doshow_ = dosemishow_ = false;
    if ((config_.checkHide && !config_.checkHide()) || docheckhide_) return;
    docheckhide_ = true;
    Stop(checkHide_);
    checkHide_ = orn::CoroutineMgr::RunCo(HideCheck(eng::Weak<BattleTransparentControl>(this)));
}

// One routine per fade (no nested one): the wait, the render state, the L + 1 steps, the finish.
eng::Routine BattleTransparentControl::FadeRoutine(eng::Weak<BattleTransparentControl> self, FadeKind kind) {
    BattleTransparentControl* c = self.Get();
    if (c == nullptr) co_return;
    const float delay = kind == FadeKind::SemiShow ? c->config_.delaySemishowDuration
                        : kind == FadeKind::Hide   ? c->config_.delayHideDuration
                                                   : 0.0f;
    if (delay > 0) {
        co_await eng::WaitSeconds(delay);
        if ((c = self.Get()) == nullptr) co_return;
    }
    if (kind != FadeKind::SemiShow) {
        c->SetTransparentTag(true);
        c->SetShadow(false);
    }
    const float target = kind == FadeKind::Show       ? 1.0f
                         : kind == FadeKind::SemiShow ? c->config_.semiTransparentValue
                                                      : 0.0f;
    const float from = c->transparent_;
    const std::int32_t levels = std::max<std::int32_t>(c->config_.gradientLevels, 0);
    for (std::int32_t k = 1; k <= levels + 1; ++k) {
        c = self.Get();
        if (c == nullptr || c->TargetGone()) co_return;
        const float f =
            levels == 0 ? 1.0f : std::min(static_cast<float>(k) / static_cast<float>(levels), 1.0f);
        c->SetTransparent(from + (target - from) * f);
        co_await eng::NextFrame();
    }
    c = self.Get();
    if (c == nullptr || c->TargetGone()) co_return;
    c->SetTransparent(target);
    switch (kind) {
    case FadeKind::Show:
        c->SetTransparentTag(false);
        c->SetShadow(true);
        c->show_ = {};
        if (c->config_.ShowCb) c->config_.ShowCb();
        break;
    case FadeKind::SemiShow:
        c->semishow_ = {};
        if (c->config_.SemiShowCb) c->config_.SemiShowCb();
        break;
    case FadeKind::Hide:
        c->SetTransparentTag(false);
        c->SetShadow(true);
        if (eng::SceneObject* t = c->config_.target.Get(); t != nullptr && t->activeSelf()) t->SetActive(false);
        c->hide_ = {};
        if (c->config_.HideCb) c->config_.HideCb();
        break;
    }
}

eng::Routine BattleTransparentControl::HideCheck(eng::Weak<BattleTransparentControl> self) {
    co_await eng::NextFrame();
    BattleTransparentControl* c = self.Get();
    if (c == nullptr) co_return;
    if (c->config_.checkHide && !c->config_.checkHide()) {
        if ((c = self.Get()) != nullptr) c->checkHide_ = {};
        co_return;
    }
    if ((c = self.Get()) == nullptr) co_return;
    if (!c->dohide_) {
        c->dohide_ = true;
        Stop(c->show_);
        Stop(c->semishow_);
        Stop(c->hide_);
        c->hide_ = orn::CoroutineMgr::RunCo(FadeRoutine(self, FadeKind::Hide));
    }
    if ((c = self.Get()) != nullptr) c->checkHide_ = {};
}

} // namespace skarn
