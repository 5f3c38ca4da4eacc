/*
 * Turns a request for a bundle into loads of its uncached files and answers when the last one
 * arrives or one fails. GetBundle records the missing files in loadingMap and the listener in
 * funcMap, then starts the loads; OnLoadFinish strikes each arrived file off the bundles waiting
 * for it. Uncached requests made while OnLoadFinish tells listeners are parked in waitMap until
 * UpdateWaitMap restarts them.
 */
#include "framework/res/bundles/BundleMgr.h"

#include <algorithm>

#include "framework/res/files/ResLoader.h"
#include "framework/res/bundles/ResMaps.h"
#include "framework/res/bundles/ResMgr.h"

namespace orn {

ResLoader& BundleMgr::Loader() const {
    return owner_.Loader();
}

const BundleDepMap& BundleMgr::DepMap() const {
    return owner_.DepMap();
}

void BundleMgr::Clear() {
    std::lock_guard<std::recursive_mutex> lk(syncRoot);
    loadingMap.clear();
    funcMap.clear();
}

bool BundleMgr::IsLoading(const std::string& name) const {
    std::lock_guard<std::recursive_mutex> lk(syncRoot);
    return loadingMap.contains(name);
}

std::size_t BundleMgr::waitingCount() const {
    std::lock_guard<std::recursive_mutex> lk(syncRoot);
    return waitMap.size();
}

// An empty result means nothing is left to fetch. If x depends on a and b and only a is cached,
// the result is b, x.
std::vector<std::string> BundleMgr::GetRemoteBundles(const std::string& name) const {
    std::vector<std::string> all;
    if (const auto* deps = DepMap().GetDepBundles(name)) all = *deps;
    all.push_back(name);
    std::vector<std::string> out;
    for (auto& f : all)
        if (!Loader().IsResCached(f)) out.push_back(std::move(f));
    return out;
}

void BundleMgr::Fetch(const std::vector<std::string>& files) {
    for (const auto& f : files)
        Loader().LoadRes(
            f, [this](const std::string& n, const ResLoadStatus& st) { OnLoadFinish(n, st); },
            DownloadType::Stream);
}

void BundleMgr::GetBundle(const std::string& name, BundleLoadListener listener) {
    if (name.empty()) {
        Logger::LogError("illegal bundle name");
        return;
    }
    if (listener.Empty()) {
        Logger::LogError("listener is null");
        return;
    }
    std::vector<std::string> remote = GetRemoteBundles(name);
    if (remote.empty()) {
        SafeInvoke(listener, name, 0);
        return;
    }
    {
        std::unique_lock<std::recursive_mutex> lk(syncRoot);
        // An empty list marks a bundle whose last file has arrived but which OnLoadFinish has not
        // erased yet; a listener it is calling can get here.
        if (const auto* files = loadingMap.try_get(name); files != nullptr && files->empty()) {
            lk.unlock();
            SafeInvoke(listener, name, 0);
            return;
        }
        // OnLoadFinish is looping over loadingMap, so no key may be added to it now.
        if (in_call_back) {
            waitMap[name].push_back(std::move(listener));
            return;
        }
        if (loadingMap.contains(name)) {
            if (auto* ls = funcMap.try_get(name)) {
                ls->push_back(std::move(listener));
            } else {
                Logger::LogError("bundle is loading but funcMap do not know:{0}", name);
            }
            return;
        }
        // Both entries must exist before Fetch, because OnLoadFinish finds a bundle only through
        // loadingMap.
        loadingMap.insert_or_assign(name, remote);
        funcMap.insert_or_assign(name, std::vector<BundleLoadListener>{std::move(listener)});
    }
    Fetch(remote);
}

// If x waits for a and x, and y for a and y, success of a leaves each one file; failure of a ends
// both with its status, and later answers find no entry.
void BundleMgr::OnLoadFinish(const std::string& fileName, const ResLoadStatus& status) {
    std::lock_guard<std::recursive_mutex> lk(syncRoot);
    // A load finishing inside a listener nests this call; only the outermost one clears the flag,
    // as its loop is still running.
    const bool outer = !in_call_back;
    in_call_back = true;
    std::vector<std::string> done;
    for (auto& [bundle, files] : loadingMap) {
        if (status.status == ResLoadStatus::ST_OK) {
            const bool had = std::find(files.begin(), files.end(), fileName) != files.end();
            std::erase(files, fileName);
            // A bundle emptied by an outer call no longer holds the file, so this check keeps it
            // from being answered again.
            if (!had || !files.empty()) continue;
            for (const auto& l : funcMap[bundle])
                SafeInvoke(l, bundle, 0);
            done.push_back(bundle);
        } else if (std::find(files.begin(), files.end(), fileName) != files.end()) {
            for (const auto& l : funcMap[bundle])
                SafeInvoke(l, bundle, static_cast<int>(status.status));
            done.push_back(bundle);
        }
    }
    for (const auto& b : done) {
        loadingMap.erase(b);
        funcMap.erase(b);
    }
    if (outer) in_call_back = false;
}

void BundleMgr::UpdateWaitMap() {
    std::lock_guard<std::recursive_mutex> lk(syncRoot);
    if (waitMap.empty()) return;
    // The loop runs on a local map, so requests parked while it runs go into waitMap and are kept
    // for the next call.
    auto held = std::move(waitMap);
    waitMap.clear();
    for (auto& [name, listeners] : held) {
        std::vector<std::string> remote = GetRemoteBundles(name);
        if (remote.empty()) {
            for (const auto& l : listeners)
                SafeInvoke(l, name, 0);
            continue;
        }
        // Another request may have started this bundle since; the parked listeners join it, and
        // files missing from its list are added so it waits for them.
        if (auto* files = loadingMap.try_get(name)) {
            for (const auto& f : remote)
                if (std::find(files->begin(), files->end(), f) == files->end()) {
                    Logger::LogWarning("error: why dep not in local: {0}:{1}", f, name);
                    files->push_back(f);
                }
            auto& ls = funcMap[name];
            for (auto& l : listeners)
                ls.push_back(std::move(l));
        } else {
            loadingMap.insert_or_assign(name, remote);
            funcMap.insert_or_assign(name, std::move(listeners));
        }
        Fetch(remote);
    }
}

} // namespace orn
