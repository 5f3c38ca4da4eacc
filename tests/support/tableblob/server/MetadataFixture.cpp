/*
 * Gives a test server four metadata blobs, each keyed by its plain name and given the hash prefix
 * + name, so "h1-" yields "h1-gds"; another prefix gives the same payloads different hashes.
 */
#include "tests/support/tableblob/server/MetadataFixture.h"

#include "server/content/TableBlobWriter.h"
#include "server/metadata/MetadataRoutes.h"

namespace skarn::test {

void FillTableMetadata(MetadataRoutes& routes, const std::string& hashPrefix) {
    routes.SetBlob("gds", hashPrefix + "gds", GdsPayload());
    routes.SetBlob("mapconf", hashPrefix + "mapconf", MapConfPayload());
    routes.SetBlob("redeemer", hashPrefix + "redeemer", RedeemerPayload());
    routes.SetBlob("kvconf", hashPrefix + "kvconf", KvconfText());
}

} // namespace skarn::test
