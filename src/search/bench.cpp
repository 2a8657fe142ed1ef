#include "search/bench.h"

#include <cstdio>

namespace search {

int RunBenchCommand(int, char**) {
    std::fprintf(stderr, "bench: not built yet\n");
    return 2;
}

}  // namespace search
