#pragma once
// The longest a skill actor or an effect lives on a duration that a table or a server gives, in seconds:
// a bullet's flight, a trap's warning, a flying item. A longer one (or none that is a number) is refused.
namespace skarn {

inline constexpr double MAX_EFFECT_SECONDS = 30;

} // namespace skarn
