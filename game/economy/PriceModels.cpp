/*
 * Implements the resource and in-app product models, both fed by metadata callbacks that keep the
 * last good payload when decoding fails. IapModel holds its catalogue twice, as the decoded list
 * in conf_ and as copies keyed by id in prodDic_, and one Rebuild replaces both together.
 */
#include "framework/core/log/Logger.h"
#include "framework/res/metadata/Metadata.h"
#include "game/config/AppDef.h"
#include "game/economy/IapModel.h"
#include "game/economy/ResourceModel.h"
#include "game/services/ModelMetadata.h"

namespace skarn {

void ResourceModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, PERIOD, [this](orn::Metadata& md) { Rebuild(md); });
}

void ResourceModel::Rebuild(orn::Metadata& metadata) {
    orn::Logger::LogMsg("rebuild resource config");
    if (auto conf = metadata.PbValue<proto::ResourceConf>()) {
        conf_ = std::move(*conf);
    } else {
        orn::Logger::LogWarning("decode metadata failed:{0}", METADATA_NAME);
    }
}

void IapModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, PERIOD, [this](orn::Metadata& md) { Rebuild(md); });
}

void IapModel::Rebuild(orn::Metadata& metadata) {
    orn::Logger::LogMsg("rebuild iap config");
    std::optional<proto::Products> products = metadata.PbValue<proto::Products>();
    if (!products) {
        orn::Logger::LogWarning("decode metadata failed:{0}", METADATA_NAME);
        return;
    }
    Rebuild(std::move(products));
}

// Passing none empties the catalogue; the metadata overload returns early so that a failed decode
// does not get here.
void IapModel::Rebuild(std::optional<proto::Products> products) {
    conf_ = std::move(products);
    prodDic_.clear();
    if (!conf_) return;
    for (const proto::Product& p : conf_->list()) {
        if (!prodDic_.try_emplace(p.id(), p).second)
            orn::Logger::LogWarning("duplicate iap product:{0}", p.id());
    }
}

std::string IapModel::GetDisplayName(std::string_view productId) const {
    if (!conf_) return std::string(productId);
    for (const proto::Product& p : conf_->list()) {
        if (p.id() != productId) continue;
        const std::string& title = p.title();
        const std::size_t last = title.rfind('.');
        // A dot at position 0 has nothing before it, and last - 1 would wrap. For "com.x.4.99",
        // last is 7 and prev is 5, so the text from position 6, "4.99", is returned.
        if (last == std::string::npos || last == 0) return title;
        const std::size_t prev = title.rfind('.', last - 1);
        if (prev == std::string::npos) return title;
        return title.substr(prev + 1);
    }
    return std::string(productId);
}

std::string IapModel::GetCPID(std::string_view productId) const {
    const proto::Product* p = prodDic_.try_get(productId);
    // Empty stands for both an unknown product and one without an entry for this channel.
    if (p == nullptr) return {};
    for (const auto& e : p->productidsbychannel())
        if (e.key() == AppDef::Channel) return e.value();
    return {};
}

} // namespace skarn
