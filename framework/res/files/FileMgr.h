#pragma once
// Fetches resource files into reach (their path) or reads their bytes through the resource loader, merging
// concurrent requests for one name; each listener is called once, in request order.
// - Main thread only. Cached and package files answer inside the call; server files from a later update.
// - A package file handed out as a package URL is read through the archive.
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "framework/res/files/LoadListener.h"

namespace orn {

class ResLoader;
struct ResLoadStatus;

class FileMgr {
public:
    explicit FileMgr(ResLoader& loader) : loader_(loader) {}

    void Start() {}
    void Update() {}
    void Shutdown() { Clear(); }
    void Clear();

    void FetchFile(const std::string& name, FileFetchListener listener);
    void GetFile(const std::string& name, FileLoadListener listener);

    ResLoader& Loader() const { return loader_; }

private:
    void OnFetchFinish(const std::string& name, const ResLoadStatus& status);
    void OnLoadFinish(const std::string& name, const ResLoadStatus& status);

    ResLoader& loader_;
    std::mutex mu_;
    OrderedMap<std::string, std::vector<FileFetchListener>> fetchMap;
    OrderedMap<std::string, std::vector<FileLoadListener>> funcMap;
};

} // namespace orn
