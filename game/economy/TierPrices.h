#pragma once
// Diamond prices of gold and of waiting time, on the "resource" configuration's tiers. Main thread only.
// - Each tier prices the part of the amount above its own Amount and below the next tier's. A tier whose
//   QuantityPerDiamond is not above 0 is skipped with "invalid price tier:"; the sum is rounded up and
//   clamped to [1, INT32_MAX].
// - 0 for an amount of 0 or less, or without a configuration.
// - Time prices read ResourceModel's configuration, else the log-in "resource" entry (decoded once per
//   hash); gold prices read ResourceModel's only.
#include <cstdint>

#include "protocol/metadata_features.pb.h"

namespace skarn {

class TierPrices {
public:
    using Tiers = google::protobuf::RepeatedPtrField<proto::ResourcePrice>;

    static std::int32_t CalcGoldPrice(std::int64_t quantity);
    static std::int32_t CalcTimePrice(std::int64_t seconds);
    // The tier walk alone, for an amount above 0.
    static std::int32_t Walk(const Tiers& tiers, std::int64_t amount);
    // Forgets the decoded log-in entry.
    static void ResetCache();
};

} // namespace skarn
