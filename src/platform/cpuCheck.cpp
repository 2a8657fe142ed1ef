// The fast x86-64 build runs POPCNT, BMI1, BMI2 and LZCNT instructions (and AVX2 in
// the network's inner loops), which older
// CPUs lack: there the engine would die on an illegal instruction (or, for LZCNT and
// TZCNT, silently compute wrong bit indices). This file is compiled without those
// instructions and outside the unity build, and checks the CPU before any of the
// engine's code, its static initialisers included, can run.
#include <cpuid.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Feature {
    const char* name;
    bool present;
};

// Runs before the constructors of default priority, in this program and in the
// engine's libraries, so before any engine code.
__attribute__((constructor(101))) void requireFastBuildInstructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    const bool leaf1 = __get_cpuid(1, &a, &b, &c, &d);
    const bool popcnt = leaf1 && (c & bit_POPCNT);
    // AVX2 needs the system to save the vector registers too (XCR0's SSE and AVX bits).
    bool osSavesAvx = false;
    if (leaf1 && (c & bit_OSXSAVE)) {
        unsigned lo = 0, hi = 0;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        osSavesAvx = (lo & 6) == 6;
    }
    a = b = c = d = 0;
    const bool leaf7 = __get_cpuid_count(7, 0, &a, &b, &c, &d);
    const bool bmi1 = leaf7 && (b & bit_BMI);
    const bool bmi2 = leaf7 && (b & bit_BMI2);
    const bool avx2 = leaf7 && (b & bit_AVX2) && osSavesAvx;
    a = b = c = d = 0;
    const bool extended = __get_cpuid(0x80000001, &a, &b, &c, &d);
    const bool lzcnt = extended && (c & bit_LZCNT);

    const Feature features[] = {{"POPCNT", popcnt}, {"BMI1", bmi1}, {"BMI2", bmi2}, {"LZCNT", lzcnt}, {"AVX2", avx2}};
    char missing[80] = "";
    for (const Feature& f : features) {
        if (f.present) continue;
        if (missing[0] != '\0') std::strcat(missing, ", ");
        std::strcat(missing, f.name);
    }
    if (missing[0] == '\0') return;
    std::fprintf(stderr,
                 "kestrum: this build needs an x86-64 CPU with POPCNT, BMI1, BMI2, LZCNT and AVX2, and this CPU "
                 "lacks %s. Use the portable build instead: cmake -DKESTRUM_PORTABLE=ON\n",
                 missing);
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace
