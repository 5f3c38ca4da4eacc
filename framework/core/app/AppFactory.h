#pragma once
// Makes every manager the application object and the game manager own. The defaults return the core's own
// managers or null objects; the composition root (the game, or a test) derives from it and overrides what
// its libraries supply. A Make that returns null gets the default instead.
// - Main thread only; called during App and GameMgr construction, in their build order.
#include <memory>
#include <string>

namespace orn {

class Clock;
class EventMgr;
class GameMgr;
class IDBSlot;
class IDownloadSlot;
class ICacheAssetSlot;
class IResSlot;
class IManagerSlot;
class IScriptSlot;
class IGUIMgr;
class InputMgr;
class SceneMgr;
class SoundMgr;
class MusicMgr;

class AppFactory {
public:
    virtual ~AppFactory();

    virtual std::unique_ptr<Clock> MakeClock();
    virtual std::unique_ptr<IDBSlot> MakeDB(const std::string& dbPath, const std::string& srcDbPath);
    virtual std::unique_ptr<IDownloadSlot> MakeDownloadMgr();
    virtual std::unique_ptr<ICacheAssetSlot> MakeCacheAssetMgr(IDownloadSlot& dlMgr);
    virtual std::unique_ptr<IResSlot> MakeResMgr(IDownloadSlot& dlMgr);
    virtual std::unique_ptr<InputMgr> MakeInputMgr();
    virtual std::unique_ptr<IManagerSlot> MakeSockMgr();
    virtual std::unique_ptr<IManagerSlot> MakeHttpMgr();
    virtual std::unique_ptr<IManagerSlot> MakeEnetMgr(bool enableEnet);
    virtual std::unique_ptr<IScriptSlot> MakeLuaMgr(bool enableLua);
    virtual std::unique_ptr<GameMgr> MakeGameMgr();

    // The game manager's own managers.
    virtual std::unique_ptr<SceneMgr> MakeSceneMgr();
    virtual std::unique_ptr<EventMgr> MakeEventMgr();
    virtual std::unique_ptr<IGUIMgr> MakeGUIMgr();
    virtual std::unique_ptr<SoundMgr> MakeSoundMgr();
    virtual std::unique_ptr<MusicMgr> MakeMusicMgr();
};

} // namespace orn
