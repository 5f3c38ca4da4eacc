/*
 * Supplies the stock set of managers for whatever a derived factory leaves alone. Each method
 * builds a new object and hands its ownership to the caller; the factory keeps no state, so
 * GameMgr can make a throwaway one on the stack just for its fallbacks. The database paths and
 * enable flags pass through to null objects that merely store them, while the download manager
 * references go unused.
 */
#include "framework/core/app/AppFactory.h"

#include "framework/core/app/AppSlots.h"
#include "framework/core/time/Clock.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/sound/MusicMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/core/input/InputAction.h"

namespace orn {

AppFactory::~AppFactory() = default;

std::unique_ptr<Clock> AppFactory::MakeClock() { return std::make_unique<Clock>(); }
std::unique_ptr<IDBSlot> AppFactory::MakeDB(const std::string& dbPath, const std::string& srcDbPath) {
    return std::make_unique<NullDB>(dbPath, srcDbPath);
}
std::unique_ptr<IDownloadSlot> AppFactory::MakeDownloadMgr() { return std::make_unique<NullDownloadMgr>(); }
std::unique_ptr<ICacheAssetSlot> AppFactory::MakeCacheAssetMgr(IDownloadSlot&) {
    return std::make_unique<NullCacheAssetMgr>();
}
std::unique_ptr<IResSlot> AppFactory::MakeResMgr(IDownloadSlot&) { return std::make_unique<NullResMgr>(); }
std::unique_ptr<InputMgr> AppFactory::MakeInputMgr() { return std::make_unique<InputMgr>(); }
std::unique_ptr<IManagerSlot> AppFactory::MakeSockMgr() { return std::make_unique<NullManager>(); }
std::unique_ptr<IManagerSlot> AppFactory::MakeHttpMgr() { return std::make_unique<NullManager>(); }
std::unique_ptr<IManagerSlot> AppFactory::MakeEnetMgr(bool enableEnet) {
    return std::make_unique<NullEnetMgr>(enableEnet);
}
// The flag is only recorded: MakeLuaMgr(true) yields a host whose EnableLua is true but whose
// Enable() still returns false.
std::unique_ptr<IScriptSlot> AppFactory::MakeLuaMgr(bool enableLua) {
    return std::make_unique<NullLuaMgr>(enableLua);
}
// Passing *this lets the GameMgr constructor reach a derived factory's overrides; its default
// constructor would use the stock managers.
std::unique_ptr<GameMgr> AppFactory::MakeGameMgr() { return std::make_unique<GameMgr>(*this); }
std::unique_ptr<SceneMgr> AppFactory::MakeSceneMgr() { return std::make_unique<SceneMgr>(); }
std::unique_ptr<EventMgr> AppFactory::MakeEventMgr() { return std::make_unique<EventMgr>(); }
std::unique_ptr<IGUIMgr> AppFactory::MakeGUIMgr() { return std::make_unique<NullGUIMgr>(); }
std::unique_ptr<SoundMgr> AppFactory::MakeSoundMgr() { return std::make_unique<SoundMgr>(); }
std::unique_ptr<MusicMgr> AppFactory::MakeMusicMgr() { return std::make_unique<MusicMgr>(); }

} // namespace orn
