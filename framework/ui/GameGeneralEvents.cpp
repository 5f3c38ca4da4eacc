/*
 * Builds the event name for one redeemer type from the shared format.
 */
#include "framework/ui/GameGeneralEvents.h"

#include "framework/core/Format.h"

namespace orn {

std::string GameGeneralEvents::RedeemerDictChanged(std::string_view type) {
    return Format(REDEEMER_DICT_CHANGED_TYPE_FORMAT, type);
}

} // namespace orn
