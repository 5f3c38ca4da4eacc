#include "framework/ui/text/StringHelper.h"

#include <vector>

#include "framework/core/log/Logger.h"

namespace orn {

std::string StringHelper::FormatList(std::string_view format, const FormatArg* args, std::size_t count) {
    if (format.empty()) return {};
    std::string out;
    bool ok = false;
    try {
        ok = TryFormatTo(out, format, args, count);
    } catch (...) {
        ok = false;
    }
    if (ok) return out;
    Logger::LogError("bad format:{0}", format);
    return std::string(format);
}

std::string StringHelper::FormatStrings(std::string_view format, std::span<const std::string> values) {
    if (format.empty()) return {};
    std::vector<FormatArg> list;
    list.reserve(values.size());
    for (const std::string& v : values)
        list.push_back(FormatArg{&v, &detail::AppendSpecArg<std::string>});
    return FormatList(format, list.data(), list.size());
}

} // namespace orn
