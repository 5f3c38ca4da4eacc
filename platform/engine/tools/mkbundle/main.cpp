// skarn-mkbundle: builds a bundle file from a JSON description (see --help).
#include <iostream>
#include <string>
#include <vector>

#include "platform/engine/assets/bundle/MkBundle.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return eng::MkBundleMain(args, std::cout, std::cerr);
}
