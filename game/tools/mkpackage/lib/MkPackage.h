#pragma once
// Builds the installed-package ZIP from a JSON description: packaged files, bundles written with the
// engine's bundle writer, a headless clip per sound of a sound configuration, the generated asset and bundle
// maps, the file index and the local database built from its schema.
// - Build input, checked anyway: every resource name passes the resource-name rule, names are unique, files
//   must exist, entries are capped as bundles are; nothing is written outside the output file's folder, and
//   the output appears only once complete.
// - The same sources always give the same bytes (fixed entry times, description order).
#include <iosfwd>
#include <string>
#include <vector>

namespace skarn {

// The command line: `<package.json> <out.pkg>`, or --help. 0 on success, 1 on a faulty description, 2 on
// bad usage.
int MkPackageMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Builds the package; false with the fault in `err`.
bool BuildPackage(const std::string& descPath, const std::string& outPath, std::string& err);

} // namespace skarn
