#pragma once
// Fills the test server's metadata store with writer-built "gds", "mapconf", "redeemer" and "kvconf" blobs.
#include <string>

namespace skarn::test {

class MetadataRoutes;

// Each blob stored under `hashPrefix` + its name.
void FillTableMetadata(MetadataRoutes& routes, const std::string& hashPrefix = "h1-");

} // namespace skarn::test
