// Linked into every fuzz target with -Wl,--wrap=exit: the fuzzer's exit ends the process without running
// the static destructors. The targets keep their worlds (application, host, scene) for the whole run on
// purpose; torn down in an arbitrary static order they would touch what is already gone.
#include <cstdio>
#include <cstdlib>

extern "C" [[noreturn]] void __wrap_exit(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}
