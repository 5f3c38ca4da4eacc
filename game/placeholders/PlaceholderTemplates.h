#pragma once
// The screens the placeholders load, added to the host's built-in template catalogue until their modules
// bring their own, each an empty full-size root: "ui_reconn_stage.prefab".
// - Main thread only; idempotent per host, and a template already registered by a name is kept.
#include <array>

namespace skarn {

inline constexpr std::array<const char*, 1> PLACEHOLDER_TEMPLATES = {"ui_reconn_stage.prefab"};

void RegisterPlaceholderTemplates();

} // namespace skarn
