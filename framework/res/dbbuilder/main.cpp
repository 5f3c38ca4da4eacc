// orn-db-builder <schema.sql> <out.db>: builds the packaged database from the schema script.
#include <cstdio>
#include <string>

#include "framework/res/db/DbBuilder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: orn-db-builder <schema.sql> <out.db>\n");
        return 2;
    }
    std::string err;
    if (!orn::BuildDatabaseFromFile(argv[1], argv[2], err)) {
        std::fprintf(stderr, "orn-db-builder: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
