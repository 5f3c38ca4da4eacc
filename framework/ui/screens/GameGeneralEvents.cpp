/*
 * Builds one redeemer type's event name from the shared format constant.
 */
#include "framework/ui/screens/GameGeneralEvents.h"

#include "framework/core/log/Format.h"

namespace orn {

std::string GameGeneralEvents::RedeemerDictChanged(std::string_view type) {
    return Format(REDEEMER_DICT_CHANGED_TYPE_FORMAT, type);
}

} // namespace orn
