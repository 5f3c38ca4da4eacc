#include "game/battle/render/BattleTransparentControl.h"

#include <algorithm>
#include <cmath>

#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/render/BattleMaterialCollectionMgr.h"
#include "game/battle/render/DynamicBatchMaterialControl.h"
#include "game/battle/render/MaterialRenderState.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"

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

// Steps every running fade of one routine host from a single routine on the host's object, in the order the
// fades started: a routine per fade would cost a resume, a start and an end apiece.
class TransparentFadeDriver : public eng::Behaviour {
public:
    // The driver of the current routine host (made on first need); null without one, as a routine would never
    // start then.
    static TransparentFadeDriver* Get() {
        orn::CoroutineMgr* mgr = orn::CoroutineMgr::Instance();
        if (mgr == nullptr) return nullptr;
        eng::SceneObject* host = mgr->sceneObject();
        TransparentFadeDriver* d = host->GetComponent<TransparentFadeDriver>();
        return d != nullptr ? d : host->AddComponent<TransparentFadeDriver>();
    }
    // Steps `c` from the next frame on, after every fade already listed.
    void Add(BattleTransparentControl* c) {
        entries_.push_back({eng::Weak<BattleTransparentControl>(c), c->fade_.serial});
        if (!running_) {
            running_ = true;
            if (!StartRoutine(Loop(eng::Weak<TransparentFadeDriver>(this)))) running_ = false;
        }
    }

private:
    struct Entry {
        eng::Weak<BattleTransparentControl> control;
        std::uint32_t serial;
    };
    // Whether the entry's fade is still the one its control runs.
    static BattleTransparentControl* Live(const Entry& e) {
        BattleTransparentControl* c = e.control.Get();
        return c != nullptr && c->fade_.stepping && c->fade_.serial == e.serial ? c : nullptr;
    }
    // Clears the running flag however the loop ends (the host's object deactivated or destroyed included).
    struct Running {
        eng::Weak<TransparentFadeDriver> d;
        ~Running() {
            if (TransparentFadeDriver* p = d.Get()) p->running_ = false;
        }
    };
    static eng::Routine Loop(eng::Weak<TransparentFadeDriver> self);
    void StepAll() {
        const eng::Weak<TransparentFadeDriver> self(this);
        const std::int64_t frame = eng::Time::frameCount();
        const std::int64_t now = eng::Time::timeNs();
        // Fades started during the walk (by a finish callback) are appended past `n`: their next step is in a
        // later frame anyway. Entries are read by index, as a start may move the storage.
        const std::size_t n = entries_.size();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            BattleTransparentControl* c = Live(entries_[i]);
            if (c == nullptr) continue;
            const BattleTransparentControl::Fade& f = c->fade_;
            if (f.frame < frame &&
                (f.stage != BattleTransparentControl::Fade::Stage::Delay || now >= f.deadlineNs)) {
                try {
                    c->Advance();
                } catch (...) {
                    // As the host ends a routine that threw; the fade stays set.
                    eng::Host::Current().log().CurrentException();
                    if ((c = entries_[i].control.Get()) != nullptr) c->fade_.stepping = false;
                }
                if (self.Get() == nullptr) return; // a callback took the routine host down
                if (Live(entries_[i]) == nullptr) continue;
            }
            if (kept != i) entries_[kept] = std::move(entries_[i]);
            ++kept;
        }
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept),
                       entries_.begin() + static_cast<std::ptrdiff_t>(n));
    }

    std::vector<Entry> entries_;
    bool running_ = false;
};

// Defined out of the class: an inline coroutine trips the compiler's debug-info emission.
eng::Routine TransparentFadeDriver::Loop(eng::Weak<TransparentFadeDriver> self) {
    const Running running{self};
    for (;;) {
        co_await eng::NextFrame();
        TransparentFadeDriver* d = self.Get();
        if (d == nullptr) co_return;
        d->StepAll();
        if ((d = self.Get()) == nullptr || d->entries_.empty()) co_return;
    }
}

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
    fade_.set = fade_.stepping = false;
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

const std::shared_ptr<eng::Material>&
BattleTransparentControl::GetMatInstance(std::size_t slot, eng::Renderer& r, std::size_t index) {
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

const std::shared_ptr<eng::Material>&
BattleTransparentControl::VariantFor(const std::shared_ptr<eng::Material>& src, float value) {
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
            const auto& m = mgr != nullptr   ? VariantFor(src, transparent_)
                            : i < own.size() ? own[i]
                                             : kNoMaterial;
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
    StopFade(FadeKind::Hide);
    StopFade(FadeKind::SemiShow);
    if (!animated) {
        SetTransparent(1.0f);
        SetTransparentTag(false);
        SetShadow(true);
        return;
    }
    StartFade(FadeKind::Show);
}

void BattleTransparentControl::SemiTransparentShow() {
    if (destroyed_) return;
    dohide_ = doshow_ = docheckhide_ = false;
    if (config_.checkSemiShow && !config_.checkSemiShow()) return;
    ActivateTarget();
    if (dosemishow_) return;
    dosemishow_ = true;
    Stop(checkHide_);
    StopFade(FadeKind::Hide);
    StopFade(FadeKind::Show);
    SetTransparentTag(true);
    SetShadow(false);
    StartFade(FadeKind::SemiShow);
}

void BattleTransparentControl::Hide() {
    if (destroyed_) return;
    doshow_ = dosemishow_ = false;
    if ((config_.checkHide && !config_.checkHide()) || docheckhide_) return;
    docheckhide_ = true;
    Stop(checkHide_);
    checkHide_ = orn::CoroutineMgr::RunCo(HideCheck(eng::Weak<BattleTransparentControl>(this)));
}

void BattleTransparentControl::StopFade(FadeKind kind) {
    if (fade_.set && fade_.kind == kind) fade_.set = fade_.stepping = false;
}

void BattleTransparentControl::StartFade(FadeKind kind) {
    fade_.set = fade_.stepping = false;
    TransparentFadeDriver* driver = TransparentFadeDriver::Get();
    if (driver == nullptr) return;
    fade_ = Fade{};
    fade_.kind = kind;
    fade_.set = fade_.stepping = true;
    fade_.serial = ++fadeSerial_;
    const eng::Weak<BattleTransparentControl> self(this);
    Advance(); // the first step at once, as a routine's
    if (self.Get() != nullptr && fade_.stepping) driver->Add(this);
}

void BattleTransparentControl::Advance() {
    Fade& f = fade_;
    f.frame = eng::Time::frameCount();
    if (f.stage == Fade::Stage::Begin) {
        const float delay = f.kind == FadeKind::SemiShow ? config_.delaySemishowDuration
                            : f.kind == FadeKind::Hide   ? config_.delayHideDuration
                                                         : 0.0f;
        f.stage = Fade::Stage::Delay;
        if (delay > 0) {
            // Game time, ending in the first frame at or after the deadline, as the host's timed wait.
            f.deadlineNs = eng::Time::timeNs() +
                           static_cast<std::int64_t>(std::llround(static_cast<double>(delay) * 1e9));
            return;
        }
    }
    if (f.stage == Fade::Stage::Delay) {
        f.stage = Fade::Stage::Steps;
        if (f.kind != FadeKind::SemiShow) {
            SetTransparentTag(true);
            SetShadow(false);
        }
        f.target = f.kind == FadeKind::Show       ? 1.0f
                   : f.kind == FadeKind::SemiShow ? config_.semiTransparentValue
                                                  : 0.0f;
        f.from = transparent_;
        f.levels = std::max<std::int32_t>(config_.gradientLevels, 0);
        f.k = 1;
    }
    if (TargetGone()) {
        f.stepping = false;
        return;
    }
    if (f.k <= f.levels + 1) {
        const float x =
            f.levels == 0 ? 1.0f : std::min(static_cast<float>(f.k) / static_cast<float>(f.levels), 1.0f);
        SetTransparent(f.from + (f.target - f.from) * x);
        ++f.k;
        return;
    }
    SetTransparent(f.target);
    // Done before each callback, the last thing: one may free this control.
    switch (f.kind) {
    case FadeKind::Show:
        SetTransparentTag(false);
        SetShadow(true);
        f.set = f.stepping = false;
        if (config_.ShowCb) config_.ShowCb();
        break;
    case FadeKind::SemiShow:
        f.set = f.stepping = false;
        if (config_.SemiShowCb) config_.SemiShowCb();
        break;
    case FadeKind::Hide:
        SetTransparentTag(false);
        SetShadow(true);
        if (eng::SceneObject* t = config_.target.Get(); t != nullptr && t->activeSelf()) t->SetActive(false);
        f.set = f.stepping = false;
        if (config_.HideCb) config_.HideCb();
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
        c->StartFade(FadeKind::Hide);
    }
    if ((c = self.Get()) != nullptr) c->checkHide_ = {};
}

} // namespace skarn
