// The command table of the standard dialect.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace uci {

// Carries out one standard command; tokens is the non-empty token list of the
// trimmed line. False when the line is "quit".
bool executeStandardCommand(const std::vector<std::string>& tokens, std::string_view trimmed);

// "quit" or the end of input: a running search is stopped and its bestmove written,
// then the process ends.
[[noreturn]] void endStandardSession();

}  // namespace uci
