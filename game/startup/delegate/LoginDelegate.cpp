/*
 * Registers the game's modules in two waves around a log-in, hands them the server's data, then
 * opens the home screen or returns the player to a match. OnPreLogin adds the models that
 * InitMetadata and ResetMetadata look up, so it has to run before them. OnPostLogin adds the
 * second wave, loads the log-in data and launches DoStart, which waits for two modules and ends in
 * Route. Modules are looked up by type through GameMgr at the point of use, and a missing one is
 * mostly skipped. Callbacks and the start routine hold weak handles, because their target may be
 * gone when they run.
 */
#include "game/startup/delegate/LoginDelegate.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/core/sound/MusicMgr.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/core/time/Clock.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/codes/Errcode.h"
#include "framework/net/http/HeartBeat.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/res/metadata/MetadataService.h"
#include "framework/ui/images/ImgPool.h"
#include "framework/ui/screens/BlockScreen.h"
#include "framework/ui/text/Localization.h"
#include "game/battle/actors/BattleCasters.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/stage/BattleProcessController.h"
#include "game/battle/flow/BattleStageReconnController.h"
#include "game/battle/stage/BattleStateFactory.h"
#include "game/battle/flow/StageService.h"
#include "game/battle/map/MapModel.h"
#include "game/battle/render/BattleParticleRendererController.h"
#include "game/battle/ui/BattleScreens.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/battle/ui/MatchResultController.h"
#include "game/battle/ui/MatchResultState.h"
#include "game/battle/ui/MatchResultView.h"
#include "game/chat/ChatModel.h"
#include "game/chat/ChatService.h"
#include "game/chat/ui/ChatTemplates.h"
#include "game/chat/ui/PrivateChatView.h"
#include "game/config/AppDef.h"
#include "game/config/Cs2LuaEvent.h"
#include "game/config/LoginEvents.h"
#include "game/config/LoginModel.h"
#include "game/config/StartupFactories.h"
#include "game/data/GDSHelper.h"
#include "game/data/KVConfTable.h"
#include "game/data/TableGroups.h"
#include "game/economy/ChestController.h"
#include "game/economy/ChestModel.h"
#include "game/economy/EconomyController.h"
#include "game/economy/HonorChestModel.h"
#include "game/economy/IapModel.h"
#include "game/economy/InventoryController.h"
#include "game/economy/OfferModel.h"
#include "game/economy/ResourceModel.h"
#include "game/economy/StoreGoodsModel.h"
#include "game/economy/StoreModel.h"
#include "game/economy/SysMailController.h"
#include "game/economy/SysMailModel.h"
#include "game/economy/UserEconomyModel.h"
#include "game/economy/UserInventoryModel.h"
#include "game/garage/GarageController.h"
#include "game/garage/TankUpgradeController.h"
#include "game/garage/UserGarageModel.h"
#include "game/garage/ui/GarageScreens.h"
#include "game/garage/ui/SequenceImageController.h"
#include "game/home/HomePopupController.h"
#include "game/home/TopBarModel.h"
#include "game/home/ui/HomeScreenTemplates.h"
#include "game/home/ui/HomeState.h"
#include "game/home/ui/HomeTemplates.h"
#include "game/home/ui/HomeView.h"
#include "game/home/ui/TopBarTemplates.h"
#include "game/home/ui/TopBarView.h"
#include "game/placeholders/PlaceholderTemplates.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/MapScheduleController.h"
#include "game/rooms/MapScheduleModel.h"
#include "game/rooms/RankBattleController.h"
#include "game/rooms/RankBattleModel.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/ui/RoomTemplates.h"
#include "game/rooms/ui/RoomView.h"
#include "game/services/DebugStatsService.h"
#include "game/services/ExceptionReport.h"
#include "game/services/GCService.h"
#include "game/services/GizmosService.h"
#include "game/services/LocLangService.h"
#include "game/services/LogService.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "game/services/PushNotificationService.h"
#include "game/services/PushService.h"
#include "game/services/QRCodeService.h"
#include "game/services/ReportLogsService.h"
#include "game/services/ServiceHelper.h"
#include "game/social/achievements/AchievementController.h"
#include "game/social/achievements/AchievementModel.h"
#include "game/social/achievements/ui/AchievementBadgeView.h"
#include "game/social/achievements/ui/AchievementFrameTemplates.h"
#include "game/social/achievements/ui/AchievementTemplates.h"
#include "game/social/friends/FriendController.h"
#include "game/social/friends/FriendModel.h"
#include "game/social/friends/ui/FriendTemplates.h"
#include "game/social/leaderboard/LeaderboardController.h"
#include "game/social/leaderboard/LeaderboardModel.h"
#include "game/social/leaderboard/ui/LeaderboardTemplates.h"
#include "game/social/settings/UserSettingController.h"
#include "game/social/settings/UserSettingModel.h"
#include "game/social/settings/ui/SettingsTemplates.h"
#include "game/social/user/UserController.h"
#include "game/social/user/UserModel.h"
#include "game/social/user/UserProfileController.h"
#include "game/social/user/UserProfileModel.h"
#include "game/social/user/ui/PlayerDetailTemplates.h"
#include "game/social/user/ui/PlayerProfileLogic.h"
#include "game/social/user/ui/ProfileTemplates.h"
#include "game/social/user/ui/SelectCountryController.h"
#include "game/startup/login/CoreLoginDelegate.h"
#include "game/startup/login/LoginState.h"
#include "game/startup/login/LoginStatus.h"
#include "game/startup/login/LoginStepUi.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginTemplates.h"
#include "game/store/HonorChestController.h"
#include "game/store/StoreController.h"
#include "game/store/ui/StoreScreens.h"
#include "game/store/ui/StoreTemplates.h"
#include "game/tutorial/TutorialController.h"
#include "game/tutorial/TutorialModel.h"
#include "game/tutorial/ui/TutorialScreens.h"
#include "game/tutorial/ui/TutorialTemplates.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/UiTemplates.h"
#include "protocol/metadata_tables.pb.h"
#include "protocol/user.pb.h"

namespace skarn {

namespace {

using orn::Logger;

// Gives null while there is no application or no manager. The lookups below pass that on, so a
// caller has one pointer to test for both a missing manager and a missing module.
orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

// Asks the manager on each call and keeps nothing, which lets handlers that live as long as the
// process find the current model after an application restart.
template <typename T> T* Model() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetModel<T>() : nullptr;
}

template <typename T> T* Controller() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetController<T>() : nullptr;
}

template <typename T> T* Service() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetService<T>() : nullptr;
}

// One registration of a wave: a module whose OnStart throws is logged with its ID and the wave goes on.
template <typename T, typename Add> void Register(std::unique_ptr<T> m, Add add) {
    // The ID is taken before the move, since m is empty by the time a catch block runs. A null
    // module is logged with an empty ID.
    const std::string id = m ? m->ID() : std::string();
    try {
        add(std::move(m));
    } catch (const std::exception& e) {
        Logger::LogExceptionAsError(e, "module start failed: {0}", id);
    } catch (...) {
        Logger::LogError("module start failed: {0}", id);
    }
}

// The module is constructed before Register enters its try block, so only the add is contained.
// Start-up work that may throw belongs in OnStart, not in the constructor.
template <typename T> void AddService() {
    if (orn::GameMgr* gm = Gm())
        Register(std::make_unique<T>(), [gm](auto m) { gm->AddService(std::move(m)); });
}
template <typename T> void AddModel() {
    if (orn::GameMgr* gm = Gm())
        Register(std::make_unique<T>(), [gm](auto m) { gm->AddModel(std::move(m)); });
}
template <typename T> void AddController() {
    if (orn::GameMgr* gm = Gm())
        Register(std::make_unique<T>(), [gm](auto m) { gm->AddController(std::move(m)); });
}
template <typename T> void AddView() {
    if (orn::GameMgr* gm = Gm()) Register(std::make_unique<T>(), [gm](auto m) { gm->AddView(std::move(m)); });
}
template <typename T> void AddState() {
    if (orn::GameMgr* gm = Gm())
        Register(std::make_unique<T>(), [gm](auto m) { gm->AddState(std::move(m)); });
}

// False also when the metadata service itself is missing, so false does not prove that a table can
// be registered now.
bool Registered(const char* name) {
    orn::MetadataService* ms = ServiceHelper::MetadataService();
    return ms != nullptr && ms->GetMetadata(name) != nullptr;
}

// A table's rebuild handler, subscribed once for the process (the tables outlive an application restart);
// it finds its module anew on every call.
template <typename Event, typename Cb> void SubscribeOnce(Event& event, bool& done, Cb cb) {
    // Each handler needs a flag of its own, because several share one event. After the first of
    // the three on MapConfTable::OnRebuild the count is already 1, but the second one's flag is
    // still false, so it is added as well.
    if (done && event.Count() > 0) return;
    event.Add(std::move(cb));
    done = true;
}

// Without a manager the event is dropped, not queued.
void EmitBus(const orn::Event& e) {
    if (orn::GameMgr* gm = Gm()) gm->EventMgr().EmitEvent(e);
}

// Gives null if the state or its sub-state manager is missing, so the result may be null for the
// dialogs that receive it.
LoginSubStateSharedProps* PropsOf(LoginState* st) {
    LoginSubStateManager* m = st ? st->StateManager() : nullptr;
    return m ? m->Props() : nullptr;
}

} // namespace

// The body runs each time a log-in state is asked for, not once at installation, so whatever is
// added here must bear being repeated on a second attempt. Templates are registered before the
// state is built, which means they are in place when its constructor runs.
void InstallLoginDelegateFactory() {
    StartupFactories::loginState = [](const ServerInfo& server,
                                      const UserInfo& user) -> std::unique_ptr<orn::State> {
        LoginTemplates::Register();
        UiTemplates::Register();
        RoomTemplates::Register();
        ChatTemplates::Register();
        FriendTemplates::Register();
        LeaderboardTemplates::Register();
        AchievementFrameTemplates::Register();
        ProfileTemplates::Register();
        PlayerDetailTemplates::Register();
        AchievementTemplates::Register();
        SettingsTemplates::Register();
        BattleTemplates::Register();
        HomeTemplates::Register();
        TopBarTemplates::Register();
        StoreTemplates::Register();
        HomeScreenTemplates::Register();
        GarageScreens::Install();
        StoreScreens::Install();
        TutorialTemplates::Register();
        InstallTutorialUi();
        StoreTemplates::Register();
        RegisterPlaceholderTemplates();
        // The state takes ownership of the delegate, so each attempt starts with fresh delegate
        // fields.
        return std::make_unique<LoginState>(server, user, std::make_unique<LoginDelegate>());
    };
}

void LoginDelegate::Start(LoginState& st) {
    // A borrowed pointer back to the state, kept for the error dialogs in StartFailed and
    // OnFailedLogin.
    state_ = &st;
    Logger::LogMsg("start login delegate");
    // A card fetch of the previous run must not report into this one.
    PlayerProfileLogic::OpenResultCallback = nullptr;
    InstallLoginCore(st);
}

// A missing metadata service counts as not ready, so a caller that polls simply goes on waiting.
bool LoginDelegate::IsReady() {
    orn::MetadataService* ms = ServiceHelper::MetadataService();
    return ms != nullptr && ms->Ready;
}

// The first wave holds what must exist before the server's answers arrive, mainly the models that
// InitMetadata fills. A model that fails to start is logged by Register and later skipped by the
// null checks.
void LoginDelegate::OnPreLogin() {
    Logger::LogMsg("login delegate pre login event");
    AddService<orn::ImgPool>();
    AddService<NotificationCountService>();
    AddModel<NotificationModel>();
    AddModel<UserModel>();
    AddModel<LoginModel>();
    AddModel<MapModel>();
    AddModel<MapScheduleModel>();
    AddModel<BattleModel>();
    if (auto* battle = Model<BattleModel>()) {
        // The alliance split and team results are seen from the signed-in player.
        battle->SetLocalUidSource([] {
            // Looked up on each call, so a uid that arrives after this wiring is seen. Until then
            // the answer is an empty string.
            auto* user = Model<UserModel>();
            return user != nullptr ? user->Uid.value_or(std::string()) : std::string();
        });
    }
    AddModel<ChestModel>();
    AddModel<RankBattleModel>();
    AddModel<UserProfileModel>();
    AddModel<FriendModel>();
    AddModel<StoreGoodsModel>();
    AddModel<StoreModel>();
    AddModel<IapModel>();
    AddModel<LeaderboardModel>();
    AddModel<UserSettingModel>();
    AddModel<FaqModel>();
    AddModel<ResourceModel>();
    AddModel<ChatModel>();
    AddModel<HonorChestModel>();
    AddModel<CounterpartTableModel>();
    AddModel<SysMailModel>();
    AddController<HomePopupController>();
    // Sent last, so listeners can already look up the modules of this wave.
    EmitBus(PreLoginEvt());
}

void LoginDelegate::OnAuthInit(const proto::AuthInitResult& msg) {
    Logger::LogMsg("login delegate auth init event");
    // Server time is taken over first, so whatever is started below reads the corrected time.
    if (auto* ts = Service<orn::ServerTimeService>()) ts->Reset(msg.time());
    // The reporter exists only when the configuration enables it.
    if (ExceptionReport* reporter = ServiceHelper::ExceptionReport()) reporter->Run();
    InitMetadata();
}

// May run again on a later log-in, so tables are registered only if their name is still unknown
// and handlers only if their flag is unset. For the tables with handlers, the subscription comes
// before Init; the other way round, a rebuild raised by Init would go unheard.
void LoginDelegate::InitMetadata() {
    const int p = AppDef::MetadataDefaultRefreshPeriod;
    // Static like the tables they guard: as delegate fields they would start at false with each
    // new log-in and the same handlers would be added twice.
    static bool gdsSubscribed = false, mapModelSubscribed = false, scheduleSubscribed = false,
                afxSubscribed = false;
    if (!Registered(KVConfTable::BLOB_NAME)) KVConfTable::Init(p);
    if (!Registered(RedeemerTable::BLOB_NAME)) RedeemerTable::Init(p);
    // Captures nothing. If the model does not exist when the table is rebuilt, that rebuild passes
    // without effect.
    SubscribeOnce(GdsTable::OnRebuild(), gdsSubscribed, [](const proto::GdsResp& r) {
        if (auto* m = Model<BattleModel>()) m->Rebuild(r);
    });
    if (!Registered(GdsTable::BLOB_NAME)) GdsTable::Init(p);
    SubscribeOnce(MapConfTable::OnRebuild(), mapModelSubscribed, [](const proto::MapConfResp& r) {
        if (auto* m = Model<MapModel>()) m->Rebuild(r);
    });
    SubscribeOnce(MapConfTable::OnRebuild(), scheduleSubscribed, [](const proto::MapConfResp& r) {
        if (auto* m = Model<MapScheduleModel>()) m->Rebuild(r);
    });
    SubscribeOnce(MapConfTable::OnRebuild(), afxSubscribed,
                  [](const proto::MapConfResp&) { GDSHelper::RefreshMapConfAFXParam(); });
    if (!Registered(MapConfTable::BLOB_NAME)) MapConfTable::Init(p);
    // Each model skips a name already registered.
    if (auto* m = Model<RankBattleModel>(); m != nullptr && !Registered(RankBattleModel::RANK_BATTLE_METADATA_NAME))
        m->InitMetadata();
    // The remaining calls need the models of the first wave. A model that failed to start leaves
    // its tables unregistered while the others go on.
    if (auto* m = Model<LeaderboardModel>()) m->InitMetadata();
    if (auto* m = Model<UserProfileModel>()) m->InitMetadata();
    if (auto* m = Model<FriendModel>()) m->InitMetadata();
    if (auto* m = Model<StoreGoodsModel>()) m->InitMetadata();
    if (auto* m = Model<StoreModel>()) m->InitMetadata();
    if (auto* m = Model<IapModel>()) m->InitMetadata();
    if (auto* m = Model<UserSettingModel>()) m->InitMetadata();
    if (auto* m = Model<FaqModel>()) m->InitMetadata();
    if (auto* m = Model<ResourceModel>()) m->InitMetadata();
    if (auto* m = Model<ChatModel>()) m->InitMetadata();
    if (auto* m = Model<HonorChestModel>()) m->InitMetadata();
    if (auto* m = Model<CounterpartTableModel>(); m != nullptr && !Registered(CounterpartTableModel::METADATA_NAME))
        m->InitMetadata();
}

void LoginDelegate::OnOrnMgrsFinish() {
    InitAudio();
}

void LoginDelegate::InitAudio() {
    AddService<orn::GlobalSoundService>();
}

// The result is not used here; the metadata list and the uid are taken from the later user log-in.
void LoginDelegate::OnAccountLogin(const proto::AuthAccountLoginResult&) {
    Logger::LogMsg("login delegate account login event");
}

void LoginDelegate::OnUserLogin(const proto::AuthUserLoginResult& msg) {
    Logger::LogMsg("login delegate user login event");
    ResetMetadata(msg);
}

// The server's metadata list goes in before the profile model loads its data, so that load starts
// with the list already applied. The alias ties push notifications to the uid that has just signed
// in.
void LoginDelegate::ResetMetadata(const proto::AuthUserLoginResult& msg) {
    if (orn::MetadataService* ms = ServiceHelper::MetadataService())
        ms->InitWithServerMetadataList(msg.metadatainfo());
    if (auto* m = Model<UserProfileModel>()) m->InitData();
    if (auto* pns = Service<PushNotificationService>()) pns->SetAlias(msg.userprofile().uid());
}

// Adds services, then models, controllers, views and states. Since a module starts while it is
// being added, its OnStart can find the kinds above it but not those below. Put a new module in
// its group, and after any module of the same kind that it looks up at start.
void LoginDelegate::OnPostLogin() {
    Logger::LogMsg("login delegate post login event");
    AddService<StageService>();
    AddService<ReportLogsService>();
    AddService<DebugStatsService>();
    AddService<GizmosService>();
    AddService<GCService>();
    AddService<LogService>();
    AddService<QRCodeService>();
    AddService<orn::HeartBeat>();
    AddModel<UserGarageModel>();
    AddModel<UserEconomyModel>();
    AddModel<UserInventoryModel>();
    AddModel<TutorialModel>();
    AddModel<OfferModel>();
    AddModel<AchievementModel>();
    AddModel<TopBarModel>();
    AddController<InventoryController>();
    AddController<EconomyController>();
    AddController<UserController>();
    AddController<SelectCountryController>();
    AddController<ChestController>();
    AddController<TutorialController>();
    AddController<GarageController>();
    AddController<UserProfileController>();
    AddController<LeaderboardController>();
    AddController<UserSettingController>();
    AddController<AchievementController>();
    AddController<RankBattleController>();
    AddController<FriendController>();
    AddController<SequenceImageController>();
    AddController<MapScheduleController>();
    AddController<RoomController>();
    AddController<BattleNetworkController>();
    AddController<BattleMessageController>();
    AddController<BattleProcessController>();
    AddController<BattleParticleRendererController>();
    AddController<BattleStageReconnController>();
    AddController<MatchResultController>();
    AddController<StoreController>();
    AddController<TankUpgradeController>();
    AddController<HonorChestController>();
    AddController<SysMailController>();
    AddView<TopBarView>();
    AddView<orn::BlockScreenView>();
    AddView<HomeView>();
    AddView<RoomView>();
    AddView<MatchResultView>();
    AddView<AchievementBadgeView>();
    AddView<PrivateChatView>();
    AddState<HomeState>();
    // The casters and screens are installed before the battle state is created and added below.
    InstallBattleCasters();
    InstallBattleScreens();
    // Uses Register directly because the state comes from a factory function, while AddState
    // constructs its type itself. Failures are contained in the same way.
    if (orn::GameMgr* gm = Gm()) Register(MakeBattleState(), [gm](auto m) { gm->AddState(std::move(m)); });
    AddState<MatchResultState>();
    // Needs both waves: it touches models from OnPreLogin, such as FriendModel, and from
    // OnPostLogin, such as OfferModel. StartGame comes after it, so Route never runs ahead of
    // these loads being started.
    InitLoginData();
    StartGame();
}

// Only launches the routine. OnPostLogin does not wait for it, so the home screen may open many
// frames after that hook has returned.
void LoginDelegate::StartGame() {
    orn::CoroutineMgr::RunCo(DoStart());
}

void LoginDelegate::InitLoginData() {
    if (auto* m = Model<FriendModel>()) m->InitLoginData();
    if (auto* m = Model<StoreModel>()) m->InitLoginData();
    if (auto* m = Model<OfferModel>()) m->InitLoginData();
    if (auto* m = Model<AchievementModel>()) m->InitLoginData();
    if (auto* m = Model<MapScheduleModel>()) m->InitLoginData();
    if (auto* m = Model<RankBattleModel>()) m->InitLoginData();
    if (auto* m = Model<UserSettingModel>()) m->InitLoginData();
    if (auto* m = Model<ChatModel>()) m->InitLoginData();
    if (auto* m = Model<SysMailModel>()) m->InitLoginData();
    auto* lm = Model<LoginModel>();
    // Points into the model's own LoginData without copying, so it must not be kept beyond this
    // method. It is null when the model is missing.
    const proto::UserSetting* us = lm ? &lm->LoginData.usersetting() : nullptr;
    if (orn::GameMgr* gm = Gm()) {
        // Only the exact value "y" turns sound on; an empty value, another value or missing
        // settings all mean mute. With sound "y" and music empty, effects play and music stays
        // silent.
        gm->SoundMgr().SetMute(us == nullptr || us->sound() != "y");
        gm->MusicMgr().SetMute(us == nullptr || us->music() != "y");
    }
}

eng::Routine LoginDelegate::DoStart() {
    // The routine can outlive the delegate. After each co_await this handle is tested before a
    // member is touched, and any new wait added here needs the same test.
    eng::Weak<const eng::Tracked> self(this);
    double start = orn::App::Clock().FrameTimeSec();
    while (true) {
        // Fetched again on every frame, as the service may appear or be replaced during the wait.
        LocLangService* texts = ServiceHelper::LocLangService();
        if (texts != nullptr && texts->IsReady()) break;
        // Readiness is tested before the limit, so texts that become ready on the last frame still
        // count. The limit has to be exceeded, not just reached.
        if (orn::App::Clock().FrameTimeSec() - start > START_WAIT_SECONDS) {
            if (self.Get() != nullptr) StartFailed("texts");
            co_return;
        }
        co_await eng::NextFrame();
        // The delegate went away during the wait, so the routine ends without a dialog or a log
        // line.
        if (self.Get() == nullptr) co_return;
    }
    // The second wait gets a full limit of its own, so both together can last about twice
    // START_WAIT_SECONDS.
    start = orn::App::Clock().FrameTimeSec();
    while (true) {
        // The controller is added in OnPostLogin. If its start failed, this lookup may stay null,
        // and the wait then ends as a timeout instead of going on without the overlay.
        auto* reconn = Controller<BattleStageReconnController>();
        if (reconn != nullptr && reconn->IsReady()) break;
        if (orn::App::Clock().FrameTimeSec() - start > START_WAIT_SECONDS) {
            if (self.Get() != nullptr) StartFailed("reconnect overlay");
            co_return;
        }
        co_await eng::NextFrame();
        if (self.Get() == nullptr) co_return;
    }
    // The listeners are added before the event goes out, so a connection lost while its handlers
    // run is already covered.
    AddPushAndChatListener();
    EmitBus(PostLoginEvt());
    // The script side is optional: without a script slot the launch event is left out and the
    // start goes on.
    if (orn::App* app = orn::App::Instance()) {
        if (orn::IScriptSlot* lua = app->GetLuaMgr()) lua->EmitEvent(Cs2LuaEvent::SYS_GAMELAUNCH, {});
    }
    Logger::LogMsg("enter home state, game is ready!");
    // Comes last, so bus listeners and scripts have heard of the launch before a screen is chosen.
    Route();
}

// Ends the start: both callers leave DoStart right afterwards, so Route is not reached and nothing
// here tries again. The text passed in names the wait that ran out.
void LoginDelegate::StartFailed(const char* what) {
    Logger::LogError("start game timeout: {0}", what);
    loginstatus::OpenFatalDialog(PropsOf(state_));
}

// Chooses among three ways on: the home screen if no match has to be resumed, the normal
// reconnect, or the tutorial match. A missing battle controller counts as nothing to resume.
void LoginDelegate::Route() {
    auto* lm = Model<LoginModel>();
    auto* bpc = Controller<BattleProcessController>();
    auto* tut = Controller<TutorialController>();
    // Stands in when there is no LoginModel. It is a named local because data may refer to it
    // until the method ends.
    const proto::AuthUserLoginResult empty;
    const proto::AuthUserLoginResult& data = lm ? lm->LoginData : empty;
    if (bpc == nullptr || !bpc->GetIfNeedReconn(data)) {
        if (orn::GameMgr* gm = Gm()) {
            if (IHomeEntry* home = seams::HomeEntry()) home->EnterHome();
        }
        return;
    }
    const bool avatarDone = tut != nullptr && tut->IsTutorialFinished("fte_avatar");
    const bool battleDone = tut != nullptr && tut->IsTutorialFinished("fte_battle");
    // Only avatar done with battle not done falls through to the tutorial match. With neither
    // done, or with both done, the player returns to the running match; a missing tutorial
    // controller reads as neither done.
    if (!avatarDone || battleDone) {
        bpc->HandleReconnectBattle(data.match());
        return;
    }
    PostEnterTutorialMatch();
}

// The flag keeps a second call from adding the listeners twice, which would start two reconnects
// for one lost connection. The listeners capture nothing of the delegate, so they remain valid
// after it is gone.
void LoginDelegate::AddPushAndChatListener() {
    if (listenersAdded_) return;
    listenersAdded_ = true;
    if (auto* push = Service<PushService>()) {
        push->AddLoggedOutListener([](PushService& s) {
            // A forced disconnect was asked for, so it must not be undone by a reconnect.
            if (s.ForceDisconnect()) return;
            Logger::LogMsg("push service disconnect, reconnect...");
            // The service may be destroyed before the timer fires; the weak handle then gives null
            // and the timer does nothing.
            eng::Weak<const eng::Tracked> weak(&s);
            orn::CoroutineMgr::SetTimeout(
                [weak] {
                    // The handle is typed on a const base class, so it is cast down to the service
                    // and const is removed in order to call Connect.
                    if (auto* p = const_cast<PushService*>(dynamic_cast<const PushService*>(weak.Get())))
                        p->Connect();
                },
                PUSH_RECONNECT_MS);
        });
    }
    if (auto* chat = Service<ChatService>()) {
        chat->AddLoggedOutListener([](ChatService& s) {
            if (s.ForceDisconnect()) return;
            Logger::LogMsg("chat service disconnect, reconnect...");
            eng::Weak<const eng::Tracked> weak(&s);
            // The delay is the same constant for each attempt and separate from the push one, so
            // the two connections recover independently.
            orn::CoroutineMgr::SetTimeout(
                [weak] {
                    if (auto* c = const_cast<ChatService*>(dynamic_cast<const ChatService*>(weak.Get())))
                        c->Connect();
                },
                CHAT_RECONNECT_MS);
        });
    }
}

// Asks the server to enter the tutorial match and, on failure, offers a retry that calls this
// method again. The number of retries is not limited; each one needs a press of the button.
void LoginDelegate::PostEnterTutorialMatch() {
    auto* bnc = Controller<BattleNetworkController>();
    if (bnc == nullptr) return;
    eng::Weak<const eng::Tracked> self(this);
    bnc->PostEnterTutorialMatchReq([self](orn::HttpRequest&, orn::HttpResponse& rsp) {
        // On success nothing is left to do in this callback.
        if (rsp.OK()) return;
        auto data = std::make_shared<CommonDialogData>();
        data->Title = orn::Localization::GetLocString("ID_COMMON_NETWORK_ERROR_TITLE");
        // The dialog shows a fixed client error code, not the status carried by the response.
        const std::vector<std::string> args{std::to_string(orn::ClientErrCode::WERR_HOME_SERVER_CALL_FAILED)};
        data->Content = orn::Localization::GetLocFormatString("ID_COMMON_NETWORK_ERROR_TEXT_FORMAT", args);
        data->ConfirmButtonData = std::make_shared<CommonDialogData::ButtonData>(
            orn::Localization::GetLocString("ID_COMMON_RETRY"),
            [self] {
                // The dialog may stay open longer than the delegate lives; pressing retry then
                // does nothing.
                if (auto* d = const_cast<LoginDelegate*>(dynamic_cast<const LoginDelegate*>(self.Get())))
                    d->PostEnterTutorialMatch();
            },
            true, nullptr);
        CommonDialogLogic::Open(std::move(data));
    });
}

void LoginDelegate::OnFailedLogin() {
    Logger::LogError("login delegate failed login event");
    // Sent before the error is shown, so listeners can react to the failure first.
    EmitBus(LoginFailedEvt());
    // Without this the client would stay on "loading" for good: the retry restarts the application.
    loginstep::ShowError(PropsOf(state_), -1);
}

// Releases nothing: the registered modules were moved into GameMgr and stay there, and pending
// callbacks find out through their weak handles once the delegate is gone.
void LoginDelegate::Destroy() {
    Logger::LogMsg("destroy login delegate");
}

} // namespace skarn
