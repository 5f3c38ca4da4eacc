// The prefs file is outside input: any bytes must parse to a store or be refused, never crash or hang;
// whatever is accepted must survive a save and reload unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include "platform/engine/app/Prefs.h"

namespace {
void Quiet(std::string_view) {}

bool SameEntries(const eng::Prefs& a, const eng::Prefs& b)
{
    if (a.entries().size() != b.entries().size())
        return false;
    for (size_t i = 0; i < a.entries().size(); ++i) {
        const auto& x = a.entries()[i];
        const auto& y = b.entries()[i];
        if (x.key != y.key || x.type != y.type || x.i != y.i || x.s != y.s)
            return false;
        if (!(x.f == y.f || (std::isnan(x.f) && std::isnan(y.f))))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    eng::Prefs p("unused");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!p.Parse(text, &Quiet))
        return 0;
    eng::Prefs again("unused");
    const std::string saved = p.Serialize();
    // Keys or strings with invalid UTF-8 are replaced on save, so only valid ones must round-trip exactly.
    if (!again.Parse(saved, &Quiet))
        std::abort();
    if (saved.find("\xEF\xBF\xBD") == std::string::npos && !SameEntries(p, again))
        std::abort();
    return 0;
}
