/*
 * Plays an asset loader that answers on later frames. GetAssetAsync only queues a request; the
 * hook on the host's start phase calls Tick, which counts requests down and calls the listeners of
 * those that are due. The source owns both assets and handles, and listeners get raw handle
 * pointers, so replacing a name or dropping the source ends their life.
 */
#include "tests/framework/core/support/FakeAssetSource.h"

#include "platform/engine/host/Host.h"

namespace orn::testing {

class FakeAssetSource::Handle : public IAssetHandle {
public:
    Handle(std::string name, eng::Object* asset) : name_(std::move(name)), asset_(asset) {}
    const std::string& Name() const override { return name_; }
    eng::Object* Asset() const override { return asset_; }
    int RefCount() const override { return refs; }
    void AddRef() override { ++refs; }
    void Release() override {
        // The count stops at 0, and reaching it frees nothing: the handle stays in handles_.
        if (refs > 0) --refs;
    }
    int refs = 0;

private:
    std::string name_;
    eng::Object* asset_;
};

namespace {
struct NotAClip : eng::Object {};
} // namespace

FakeAssetSource::FakeAssetSource() {
    hook_ = eng::Host::Current().AddPhaseHook(eng::Phase::Start, [this] { Tick(); });
}

FakeAssetSource::~FakeAssetSource() {
    if (eng::Host* h = eng::Host::CurrentOrNull()) h->RemovePhaseHook(hook_);
}

eng::AudioClip* FakeAssetSource::AddClip(const std::string& name, float length,
                                         eng::AudioDataLoadState state) {
    auto clip = std::make_unique<eng::AudioClip>(name, length, state);
    eng::AudioClip* raw = clip.get();
    assets_[name] = std::move(clip);
    // The cached handle points at the asset just replaced, so it must go; the next answer builds
    // one with a count of 0.
    handles_.erase(name);
    return raw;
}

void FakeAssetSource::AddNonClip(const std::string& name) {
    auto o = std::make_unique<NotAClip>();
    o->SetName(name);
    assets_[name] = std::move(o);
    handles_.erase(name);
}

FakeAssetSource::Handle* FakeAssetSource::HandleOf(const std::string& name) {
    auto it = assets_.find(name);
    if (it == assets_.end()) return nullptr;
    auto& h = handles_[name];
    if (!h) h = std::make_unique<Handle>(name, it->second.get());
    return h.get();
}

void FakeAssetSource::GetAssetAsync(const std::string& name, AssetListener listener) {
    ++requests_[name];
    // Copied before the move below, so AnswerAgain can queue it later without raising the request
    // count.
    last_[name] = listener;
    auto d = delays_.find(name);
    pending_.push_back(Request{name, std::move(listener), d == delays_.end() ? 1 : d->second});
}

void FakeAssetSource::AnswerAgain(const std::string& name) {
    auto it = last_.find(name);
    if (it != last_.end()) pending_.push_back(Request{name, it->second, 1});
}

void FakeAssetSource::Tick() {
    std::vector<Request> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        // A delay of 3 goes 2, 1, 0 and is answered on the third Tick.
        if (--it->framesLeft <= 0) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    // Listeners run after the scan because one may call GetAssetAsync, which grows pending_ and
    // would invalidate the iterator.
    for (auto& p : due) {
        if (!p.listener) continue;
        // A scripted failure wins over an asset of the same name.
        if (auto f = failures_.find(p.name); f != failures_.end()) {
            p.listener(p.name, nullptr, f->second);
        } else if (Handle* h = HandleOf(p.name)) {
            p.listener(p.name, h, 0);
        } else {
            p.listener(p.name, nullptr, -1);
        }
    }
}

int FakeAssetSource::RefCount(const std::string& name) const {
    auto it = handles_.find(name);
    return it == handles_.end() ? 0 : it->second->refs;
}

int FakeAssetSource::Requests(const std::string& name) const {
    auto it = requests_.find(name);
    return it == requests_.end() ? 0 : it->second;
}

} // namespace orn::testing
