#pragma once
// The bundle tool's work: turns a JSON description into a bundle file.
//   {"assets":[{"name":"hello","kind":"text","text":"Hi"},
//              {"name":"hero","kind":"prefab","data":{"name":"hero","children":[]}},
//              {"name":"icon","kind":"bytes","file":"icon.bin"}]}
// Each asset gives its payload by exactly one of "text" (as is), "data" (any JSON, written compact) or
// "file" (read as bytes, relative to the description's folder). The exit code is 0 on success, 1 for a
// bad description, 2 for bad usage; every problem is explained on `err`.
#include <iosfwd>
#include <string>
#include <vector>

namespace eng {

int MkBundleMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace eng
