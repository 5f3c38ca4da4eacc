#pragma once
// The screens the placeholders load, added to the host's built-in template catalogue until their modules
// bring their own: "ui_reconn_stage.prefab", an empty full-size root.
// - Main thread only; idempotent per host.
namespace skarn {

void RegisterPlaceholderTemplates();

} // namespace skarn
