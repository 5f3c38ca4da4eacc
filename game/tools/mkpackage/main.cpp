// skarn-mkpackage: builds the client's installed package from its JSON description (see --help).
#include <iostream>
#include <string>
#include <vector>

#include "game/tools/mkpackage/lib/MkPackage.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return skarn::MkPackageMain(args, std::cout, std::cerr);
}
