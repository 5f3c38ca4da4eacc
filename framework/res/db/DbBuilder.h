#pragma once
// Builds a fresh database file from a trusted schema script (the committed schema, for the package and for
// test fixtures). The file appears only once complete: it is built beside the target and renamed into place.
// Gives false and an error text on failure, leaving no target file behind.
#include <string>
#include <string_view>

namespace orn {

bool BuildDatabase(std::string_view script, const std::string& outPath, std::string& err);
bool BuildDatabaseFromFile(const std::string& scriptPath, const std::string& outPath, std::string& err);

} // namespace orn
