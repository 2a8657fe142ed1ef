// Feeds arbitrary command lines to the command loop, one after another, searches
// included: nothing crashes, hangs or touches memory outside its tables. Clock
// values are parsed as given; a search whose budget would be long gets a tiny one
// instead, so each input finishes quickly.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "board/init.h"
#include "board/parsers.h"
#include "uci/go.h"
#include "uci/uci.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    board::InitBoard();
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
        if (!tokens.empty() && tokens[0] == "go") {
            uci::waitForSearch();
            const uci::GoClock clock = uci::parseGoClock(tokens);
            if (uci::timeBudget(clock, uci::boardUCI.WhiteToMove) > 5) line = "go wtime 300 btime 300";
        }
        if (!uci::ExecuteLine(line)) break;
    }
    uci::waitForSearch();
    return 0;
}
