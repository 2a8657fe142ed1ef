// Feeds arbitrary command lines to the command loop of the standard dialect, one after
// another, searches, stops and ponderhits included: nothing crashes, hangs or touches
// memory outside its tables. Every "go" gets a small node limit on top of its own, so
// each search ends soon; one that waits for "stop" is stopped by the next command that
// stops searches, or at the end of the input. "go perft" deeper than 3 is left out.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "board/init.h"
#include "board/parsers.h"
#include "uci/dialect.h"
#include "uci/uci.h"
#include "uci/worker.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    board::InitBoard();
    uci::setDialect(uci::Dialect::Standard);
    // The replies are not looked at; keep them off the terminal.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    int lines = 0;
    // Like the command loop, a last line without its line feed is not executed.
    for (size_t end; (end = input.find('\n')) != std::string_view::npos && lines < 64; ++lines) {
        std::string line(input.substr(0, end));
        input.remove_prefix(end + 1);
        const auto tokens = board::SplitFields(board::TrimSpace(line));
        // The last "nodes" of a line counts; MultiPV 256 on a wide position makes each
        // node dear, so the limit stays small.
        if (!tokens.empty() && tokens[0] == "go") {
            // "go perft N" counts whatever the node limit: only the shallow ones run.
            bool deepPerft = false;
            for (size_t i = 0; i + 1 < tokens.size(); ++i)
                deepPerft |=
                    tokens[i] == "perft" && !(tokens[i + 1] == "1" || tokens[i + 1] == "2" || tokens[i + 1] == "3");
            if (deepPerft) continue;
            line += " nodes 3000";
        }
        if (!uci::ExecuteLine(line)) break;
    }
    uci::stopSearch();
    return 0;
}
