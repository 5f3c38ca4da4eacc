/*
 * Each call makes a new map holding one setting under the filter's key; block = true stores
 * SkipBlockScreen = false.
 */
#include "framework/res/metadata/MetadataUserData.h"

#include "framework/net/http/BlockScreenFilter.h"

namespace orn {

std::shared_ptr<HttpUserData> MakeMetadataUserData(bool block) {
    auto data = std::make_shared<HttpUserData>();
    BlockScreenConfig conf;
    conf.SkipBlockScreen = !block;
    data->insert_or_assign(BlockScreenFilter::USER_DATA_KEY, std::any(conf));
    return data;
}

} // namespace orn
