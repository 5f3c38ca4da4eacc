#pragma once
// The seams through which the application object drives managers that live in other libraries, each carrying
// exactly the calls the application makes, with the null objects installed until a real one is supplied.
// - Main thread only. The application owns every slot object (std::unique_ptr).
// - Typed access to a real manager (App::HttpMgr() and the like) is defined by the library owning it.
#include <string>
#include <utility>

namespace orn {

class EventMgr;
class IAssetSource;

// Local database: hands the worker's finished statements to their callers.
class IDBSlot {
public:
    virtual ~IDBSlot() = default;
    virtual void Start() = 0;
    virtual void HandleExecResult() = 0;
    virtual void HandleWriteResult() = 0;
    virtual void HandleReadResult() = 0;
    virtual void Shutdown() = 0;
};

class IDownloadSlot {
public:
    virtual ~IDownloadSlot() = default;
    virtual void UpdateWaitMap() = 0;
    virtual void UpdateDownloadMap() = 0;
    virtual void Shutdown() = 0;
};

// URL asset cache: no start and no shutdown of its own; its index is saved at shutdown.
class ICacheAssetSlot {
public:
    virtual ~ICacheAssetSlot() = default;
    virtual void Update() = 0;
    virtual void SaveIndexFile() = 0;
};

// Sockets, HTTP, ENet and Lua.
class IManagerSlot {
public:
    virtual ~IManagerSlot() = default;
    virtual void Start() = 0;
    virtual void Update() = 0;
    virtual void Shutdown() = 0;
};

// Resources: also the asynchronous asset requests of core code (the null source unless overridden).
class IResSlot : public IManagerSlot {
public:
    virtual IAssetSource& AssetSource();
};

// The interface manager's frame manager as the core sees it: its named-event bus, alive for the run.
class IGUIFrameMgr {
public:
    virtual ~IGUIFrameMgr() = default;
    virtual orn::EventMgr& EventMgr() = 0;
};

class IGUIMgr {
public:
    virtual ~IGUIMgr() = default;
    virtual void Start() = 0;
    virtual void Update() = 0;
    virtual void OnGUI() = 0;
    virtual void Shutdown() = 0;
    virtual IGUIFrameMgr& GUIFrameMgr() = 0;
};

class NullDB : public IDBSlot {
public:
    NullDB() = default;
    NullDB(std::string dbPath, std::string srcDbPath) : DBPath(std::move(dbPath)), SrcDBPath(std::move(srcDbPath)) {}
    void Start() override {}
    void HandleExecResult() override {}
    void HandleWriteResult() override {}
    void HandleReadResult() override {}
    void Shutdown() override {}
    std::string DBPath;
    std::string SrcDBPath;
};

class NullDownloadMgr : public IDownloadSlot {
public:
    void UpdateWaitMap() override {}
    void UpdateDownloadMap() override {}
    void Shutdown() override {}
};

class NullCacheAssetMgr : public ICacheAssetSlot {
public:
    void Update() override {}
    void SaveIndexFile() override {}
};

class NullManager : public IManagerSlot {
public:
    void Start() override {}
    void Update() override {}
    void Shutdown() override {}
};

class NullResMgr : public IResSlot {
public:
    void Start() override {}
    void Update() override {}
    void Shutdown() override {}
};

// Script host stand-in: created with the configuration's switch, does nothing either way.
class NullLuaMgr : public NullManager {
public:
    explicit NullLuaMgr(bool enableLua) : EnableLua(enableLua) {}
    bool EnableLua;
};

class NullEnetMgr : public NullManager {
public:
    explicit NullEnetMgr(bool enableEnet) : EnableEnet(enableEnet) {}
    bool EnableEnet;
};

// Does nothing, except that its frame manager's bus is a real one for the whole run.
class NullGUIMgr : public IGUIMgr {
public:
    NullGUIMgr();
    ~NullGUIMgr() override;
    void Start() override {}
    void Update() override {}
    void OnGUI() override {}
    void Shutdown() override {}
    IGUIFrameMgr& GUIFrameMgr() override;

private:
    class Frames;
    Frames* frames_;
};

} // namespace orn
