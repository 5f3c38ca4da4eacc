#pragma once
// The tests' name of the shipped code-built template helper.
#include "platform/engine/ui/Tpl.h"

namespace uikit {

using Tpl = eng::Tpl;

} // namespace uikit
