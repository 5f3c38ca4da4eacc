#pragma once
// Doubles of the start-up's seams and factories, for the start-up's tests and the later libraries' own:
// recording connection services, a log-in state view, plain set-up and battle states, a battle resume policy,
// factories that record what the initial state hands them, and an application factory with the real HTTP
// manager and GUI root (the other slots null).
// - Main thread only. Journals are plain vectors of strings the test reads.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app/AppFactory.h"
#include "framework/core/app/Modules.h"
#include "game/config/IConnectionService.h"
#include "game/config/StartupFactories.h"
#include "game/config/StartupSeams.h"

namespace skarn::test {

using Journal = std::vector<std::string>;

// Registered under `id` ("PushService", "ChatService", "StageService"); writes "<id>.<call>" to the journal.
class FakeConnectionService : public orn::Service, public IConnectionService {
public:
    FakeConnectionService(std::string serviceId, Journal* journal, int status = 1)
        : journal_(journal), status_(status) {
        id = std::move(serviceId);
    }
    int StatusCode() const override { return status_; }
    void SetStatus(int s) { status_ = s; }
    void Connect() override { Note("Connect"); }
    void Disconnect() override { Note("Disconnect"); }
    void Forbid() override { Note("Forbid"); }
    bool ForceDisconnect() const override { return false; }

private:
    void Note(const char* what) {
        if (journal_ != nullptr) journal_->push_back(id + "." + what);
    }
    Journal* journal_;
    int status_;
};

// A state with a fixed ID and nothing else ("SetupState", "BattleState", ...).
class NamedState : public orn::State {
public:
    explicit NamedState(std::string stateId) : id_(std::move(stateId)) {}
    std::string ID() const override { return id_; }

private:
    std::string id_;
};

// "LoginState" with the records it was made with and a sub-state name the test sets.
class FakeLoginState : public orn::State, public ILoginStateView {
public:
    FakeLoginState(ServerInfo server, UserInfo user) : server_(std::move(server)), user_(std::move(user)) {}
    std::string ID() const override { return ILoginStateView::STATE_ID; }
    std::string CurrentSubStateName() const override { return subState; }
    const ServerInfo& Server() const override { return server_; }
    const UserInfo& User() const override { return user_; }
    std::string subState;

private:
    ServerInfo server_;
    UserInfo user_;
};

// "BattleProcessController": writes "HandleResumeBattle" to the journal.
class FakeBattleResume : public orn::Controller, public IBattleResumePolicy {
public:
    FakeBattleResume(Journal* journal, bool tutorial) : journal_(journal), tutorial_(tutorial) {}
    std::string ID() const override { return IBattleResumePolicy::CONTROLLER_ID; }
    bool IsTutorialMatch() const override { return tutorial_; }
    void HandleResumeBattle() override {
        if (journal_ != nullptr) journal_->push_back("HandleResumeBattle");
    }

private:
    Journal* journal_;
    bool tutorial_;
};

// A service with a fixed ID, made by the recording factories.
class NamedService : public orn::Service {
public:
    explicit NamedService(std::string serviceId) { id = std::move(serviceId); }
};

// What the recording factories were called with.
struct FactoryCalls {
    std::vector<ExceptionReportConfig> exceptionReport;
    std::vector<PushNotificationProviderType> push;
    int setupState = 0;
    std::vector<std::pair<ServerInfo, UserInfo>> loginState;
};

// The real HTTP manager and GUI root; every other slot the core's default.
class StartupAppFactory : public orn::AppFactory {
public:
    std::unique_ptr<orn::IManagerSlot> MakeHttpMgr() override;
    std::unique_ptr<orn::IGUIMgr> MakeGUIMgr() override;
};

// Sets all five StartupFactories: StartupAppFactory, and module factories recording into `calls` that make
// NamedService("ExceptionReport"), NamedService("PushNotificationService"), NamedState("SetupState") and
// FakeLoginState. `calls` must outlive the factories (StartupFactories::Reset clears them).
void InstallRecordingFactories(FactoryCalls& calls);

} // namespace skarn::test
