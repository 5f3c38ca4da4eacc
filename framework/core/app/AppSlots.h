#pragma once
// The seams through which the application object drives managers that live in other libraries, each carrying
// exactly the calls the application makes, with the null objects installed until a real one is supplied.
// - Main thread only. The application owns every slot object (std::unique_ptr).
// - Typed access to a real manager (App::HttpMgr() and the like) is defined by the library owning it.
#include <any>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// What the script host is started with: the folders and bundles of the scripts, the names of the binding
// layer's two hooks, and the callback that receives the error text when the start-up fails.
struct ScriptStartParams {
    std::string luaDir;
    std::string bindingLuaDir;
    std::string luaCoreBundle;
    std::string luaGameBundle;
    std::string luaCorePath;
    std::string luaGamePath;
    std::string delegateCreator;
    std::string binder;
    std::function<void(const std::string&)> errCb;
};

// The script host as the application and the start-up see it.
// - Main thread only. With the host switched off every call returns at once: false, nothing started.
class IScriptSlot : public IManagerSlot {
public:
    virtual bool Enable() const = 0;
    virtual void StartLua(const ScriptStartParams& params) = 0;
    virtual bool IsReady() const = 0;
    virtual bool IsError() const = 0;
    virtual void GC() = 0;
    virtual void EmitEvent(const std::string& name, std::vector<std::any> args) = 0;
};

// Script host stand-in: created with the configuration's switch, does nothing either way.
class NullLuaMgr : public IScriptSlot {
public:
    explicit NullLuaMgr(bool enableLua) : EnableLua(enableLua) {}
    void Start() override {}
    void Update() override {}
    void Shutdown() override {}
    bool Enable() const override { return false; }
    void StartLua(const ScriptStartParams&) override {}
    bool IsReady() const override { return false; }
    bool IsError() const override { return false; }
    void GC() override {}
    void EmitEvent(const std::string&, std::vector<std::any>) override {}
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
