// Which protocol the front end speaks: chosen once at start-up, before the command loop.
#pragma once

#include <string_view>

namespace uci {

enum class Dialect {
    Default,   // the engine's own dialect: clock-only "go", "ucinewgame" answers "readyok"
    Standard,  // standard UCI, as interfaces speak it ("kestrum --standard-uci")
};

// Set from main before any command is read; read-only afterwards.
void setDialect(Dialect chosen);
Dialect dialect();
inline bool standardDialect() { return dialect() == Dialect::Standard; }

// A message for the interface: the text alone in the default dialect, an
// "info string" line in the standard one, where every line must be valid UCI.
void reportMessage(std::string_view text);

}  // namespace uci
