/*
 * Keeps two copies of the evaluation choice, one requested and one in use. choose writes only the
 * first, and commit copies it to the second, which current reads, so a new setting does not
 * disturb a running search. Nothing here locks, hence commit must wait until no search runs. A
 * loaded network is owned by these copies, and the raw pointer from current may dangle once a
 * commit replaces it.
 */
#include "evaluation/network/current.h"

#include <memory>

#include "evaluation/network/builtIn.h"

namespace evaluation::network {

namespace {

// handWritten is tested first. With it false and file null, the choice is the built-in network,
// which is also the default.
struct Choice {
    std::shared_ptr<const Network> file;  // a loaded file's network
    bool handWritten = false;
};

Choice chosen, inUse;

}  // namespace

const Network* builtIn() {
    // Parsed once, on the first call; the language makes that initialization thread-safe. A null
    // result is kept too and not tried again.
    static const std::unique_ptr<Network> net = [] {
        std::unique_ptr<Network> n;
        if (builtInNetworkSize == 0) return n;
        n = std::make_unique<Network>();
        // The build checked the file; a broken one would leave the hand-written evaluation.
        if (!parse(builtInNetworkData, builtInNetworkSize, *n).empty()) return std::unique_ptr<Network>{};
        n->origin = BuiltInName;
        return n;
    }();
    return net.get();
}

const Network* current() {
    if (inUse.handWritten) return nullptr;
    return inUse.file ? inUse.file.get() : builtIn();
}

// A refused value returns before chosen is written, so the earlier choice stands.
std::string choose(const std::string& value) {
    if (value == BuiltInName) {
        chosen = Choice{};
    } else if (value == HandWrittenName) {
        chosen = Choice{nullptr, true};
    } else if (value.empty()) {
        return std::string("no file named: give ") + BuiltInName + ", " + HandWrittenName + " or a network file's path";
    } else {
        std::string error;
        std::shared_ptr<const Network> net = loadFile(value, error);
        if (!net) return error;
        chosen = Choice{std::move(net), false};
    }
    return "";
}

bool commit() {
    const Network* before = current();
    const bool wasHandWritten = inUse.handWritten;
    inUse = chosen;
    // The flag is compared as well because both pointers are null when going from a missing
    // built-in network to the hand-written evaluation. Loading the same file again counts as a
    // change, since it makes a new object.
    return current() != before || inUse.handWritten != wasHandWritten;
}

// Describes the requested choice, which may differ from the one in use until commit.
std::string describeChoice() {
    if (chosen.handWritten) return "the hand-written evaluation";
    if (chosen.file) return "the network of " + chosen.file->origin;
    return builtIn() ? "the built-in network" : "the hand-written evaluation (no network is built in)";
}

}  // namespace evaluation::network
