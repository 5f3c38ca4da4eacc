#include "framework/res/files/FileMgr.h"

#include "framework/res/files/ResFiles.h"
#include "framework/res/files/ResLoader.h"

namespace orn {

void FileMgr::Clear() {
    std::lock_guard<std::mutex> lk(mu_);
    funcMap = {};
}

void FileMgr::FetchFile(const std::string& name, FileFetchListener listener) {
    if (name.empty()) {
        Logger::LogWarning("illeagal file name");
        return;
    }
    if (listener.Empty()) {
        Logger::LogWarning("listener is null");
        return;
    }
    {
        std::lock_guard<std::mutex> lk(mu_);
        if (auto* list = fetchMap.try_get(name)) {
            list->push_back(std::move(listener));
            return;
        }
        fetchMap[name].push_back(std::move(listener));
    }
    loader_.LoadRes(
        name, [this](const std::string& n, const ResLoadStatus& st) { OnFetchFinish(n, st); },
        DownloadType::Stream);
}

void FileMgr::GetFile(const std::string& name, FileLoadListener listener) {
    if (name.empty()) {
        Logger::LogWarning("illeagal file name");
        return;
    }
    if (listener.Empty()) {
        Logger::LogWarning("listener is null");
        return;
    }
    {
        std::lock_guard<std::mutex> lk(mu_);
        if (auto* list = funcMap.try_get(name)) {
            list->push_back(std::move(listener));
            return;
        }
        funcMap[name].push_back(std::move(listener));
    }
    loader_.LoadRes(
        name, [this](const std::string& n, const ResLoadStatus& st) { OnLoadFinish(n, st); },
        DownloadType::Stream);
}

void FileMgr::OnFetchFinish(const std::string& name, const ResLoadStatus& status) {
    std::vector<FileFetchListener> list;
    {
        std::lock_guard<std::mutex> lk(mu_);
        auto* l = fetchMap.try_get(name);
        if (l == nullptr || l->empty()) return;
        list = std::move(*l);
        fetchMap.erase(name);
    }
    for (const auto& listener : list)
        SafeInvoke(listener, name, status.res_path, status.status);
}

void FileMgr::OnLoadFinish(const std::string& name, const ResLoadStatus& status) {
    std::vector<FileLoadListener> list;
    {
        std::lock_guard<std::mutex> lk(mu_);
        auto* l = funcMap.try_get(name);
        if (l == nullptr || l->empty()) return;
        list = std::move(*l);
        funcMap.erase(name);
    }
    FileBytes bytes;
    int code = status.status;
    if (code == 0) {
        std::string text;
        bool ok = false;
        if (status.res_path.rfind("jar:file://", 0) == 0) {
            const std::string tmp = loader_.GetTempUrl(name);
            ok = loader_.ExtractFileFromJar(status.res_path, tmp) && ReadWholeFile(tmp, text);
            RemoveFile(tmp);
        } else {
            ok = ReadWholeFile(status.res_path, text);
        }
        if (ok) {
            bytes.emplace(text.begin(), text.end());
        } else {
            code = ResLoadStatus::ST_RES_NOT_EXIST;
        }
    }
    for (const auto& listener : list)
        SafeInvoke(listener, name, bytes, code);
}

} // namespace orn
