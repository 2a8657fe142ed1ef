// Line output shared by the command loop and the search worker: each line goes out whole, in one write.
#pragma once

#include <string_view>

namespace search {

// Writes text plus a line feed to standard output in a single write and never
// interleaves with another WriteLine; nothing waits in a buffer afterwards.
void WriteLine(std::string_view text);

// The same for standard error.
void WriteErrorLine(std::string_view text);

}  // namespace search
