/*
 * Serves the tutorial routes from one State that the route handlers and the scripting methods
 * share under a mutex. A request is recorded first, then passes the gate, which may hold it or
 * give it a scripted code, and only then gets its path's own answer. The routes keep weak pointers
 * to the State, so they can outlive the world. Destroying the world wakes the held requests.
 */
#include "server/tutorial/TutorialWorld.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "protocol/item_store.pb.h"
#include "server/world/PathGate.h"

namespace skarn::test {

struct TutorialWorld::State {
    mutable std::mutex mu;
    std::condition_variable cv;
    bool stopping = false;
    PathGate gate;
    std::vector<RecordedRequest> requests;
    proto::FteChooseAvatarRes avatar = DefaultChooseAvatarAnswer();

    Reply Handle(const RecordedRequest& req);
};

namespace {

std::string Bytes(const google::protobuf::MessageLite& m) {
    std::string s;
    m.SerializeToString(&s);
    return s;
}

void AddRedeemer(google::protobuf::RepeatedPtrField<proto::Redeemer>* list, const char* id, const char* type,
                 std::int32_t quantity) {
    proto::Redeemer* r = list->Add();
    r->set_id(id);
    r->set_type(type);
    r->set_quantity(quantity);
}

} // namespace

// The constructor registers one route per entry, so a path added here is served at once, with code
// 0 unless Handle has a branch for it.
const std::vector<std::string>& TutorialWorld::Paths() {
    static const std::vector<std::string> paths = {CHOOSE_AVATAR_PATH, RECORD_PATH, SKIP_PATH,
                                                   FINISH_UNLOCK_TANK_PATH};
    return paths;
}

proto::FteChooseAvatarRes TutorialWorld::DefaultChooseAvatarAnswer() {
    proto::FteChooseAvatarRes a;
    a.set_name("New Player");
    a.set_pic("https://pic.test/new_player.png");
    proto::Redeemer* box = a.mutable_box1();
    box->set_id("box_wood");
    box->set_type("box");
    box->set_quantity(1);
    proto::RedeemerTradeResult* t = a.mutable_base()->add_trades();
    t->set_source("open_box");
    AddRedeemer(t->mutable_redeemresult(), "resource_gold", "resource", 120);
    AddRedeemer(t->mutable_redeemresult(), "bp_tank_1", "blueprint", 10);
    // Both lists carry the same amounts, as for a player who starts from nothing: 0 + 120 gold
    // leaves 120. Change them together.
    AddRedeemer(t->mutable_afterchange(), "resource_gold", "resource", 120);
    AddRedeemer(t->mutable_afterchange(), "bp_tank_1", "blueprint", 10);
    return a;
}

Reply TutorialWorld::State::Handle(const RecordedRequest& req) {
    std::unique_lock<std::mutex> lk(mu);
    // Recorded before the gate, so a test can see a request that is still held or that will be
    // answered with a failure code.
    requests.push_back(req);
    if (auto code = gate.Pass(req.path, cv, lk, [this] { return stopping; })) return Reply::Code(*code);
    if (req.path == CHOOSE_AVATAR_PATH) {
        proto::FteChooseAvatarReq in;
        proto::FteChooseAvatarRes out = avatar;
        // The scripted answer is copied after the gate, so one set during a hold still applies. A
        // body that does not parse leaves its avatar as scripted.
        if (in.ParseFromString(req.body)) out.set_avatar(in.avatar());
        return Reply::Code(0, Bytes(out));
    }
    if (req.path == SKIP_PATH) {
        proto::SkipTutorialRes out;
        // Touching the field makes the empty Base present in the serialized reply.
        out.mutable_base();
        return Reply::Code(0, Bytes(out));
    }
    return Reply::Code(0);
}

TutorialWorld::TutorialWorld(TestServer& server) : state(std::make_shared<State>()) {
    for (const std::string& path : Paths()) {
        std::weak_ptr<State> weak = state;
        server.RouteFn("POST", path, [weak](const RecordedRequest& req) {
            // The locked pointer keeps State alive until Handle returns, even if the world is
            // destroyed meanwhile; later requests get -1.
            std::shared_ptr<State> s = weak.lock();
            return s ? s->Handle(req) : Reply::Code(-1);
        });
    }
}

TutorialWorld::~TutorialWorld() {
    {
        // Set under the mutex, so a waiter cannot check the flag, miss the notify and sleep on.
        std::lock_guard<std::mutex> lk(state->mu);
        state->stopping = true;
    }
    state->cv.notify_all();
}

void TutorialWorld::SetChooseAvatarAnswer(proto::FteChooseAvatarRes answer) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->avatar = std::move(answer);
}

void TutorialWorld::FailPath(const std::string& path, std::int32_t code) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->gate.Fail(path, code);
}

void TutorialWorld::HoldPath(const std::string& path, bool hold) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->gate.Hold(path, hold);
}

void TutorialWorld::ReleaseHeld() {
    {
        std::lock_guard<std::mutex> lk(state->mu);
        state->gate.ReleaseAll();
    }
    state->cv.notify_all();
}

std::vector<RecordedRequest> TutorialWorld::Requests() const {
    std::lock_guard<std::mutex> lk(state->mu);
    return state->requests;
}

std::vector<RecordedRequest> TutorialWorld::Requests(const std::string& path) const {
    std::vector<RecordedRequest> out;
    // Requests() returns a copy, so moving out of it leaves the stored requests whole.
    for (auto& r : Requests())
        if (r.path == path) out.push_back(std::move(r));
    return out;
}

std::vector<proto::RecordTutorialStepReq> TutorialWorld::Records() const {
    std::vector<proto::RecordTutorialStepReq> out;
    for (const RecordedRequest& r : Requests(RECORD_PATH)) {
        proto::RecordTutorialStepReq m;
        // Bodies that do not parse are left out, so this can be shorter than
        // Requests(RECORD_PATH).
        if (m.ParseFromString(r.body)) out.push_back(std::move(m));
    }
    return out;
}

} // namespace skarn::test
