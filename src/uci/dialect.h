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

// How the system names programs: Windows adds ".exe" and ignores letter case.
enum class NameRules { Posix, Windows };
#ifdef _WIN32
inline constexpr NameRules hostNameRules = NameRules::Windows;
#else
inline constexpr NameRules hostNameRules = NameRules::Posix;
#endif

// The dialect of a program started with no arguments, from the name it was started
// under (argv[0], folders ignored): "kestrum-uci" speaks standard UCI, for
// interfaces that take a program path and no arguments.
Dialect dialectForProgramName(std::string_view programName, NameRules rules = hostNameRules);

// A message for the interface: the text alone in the default dialect, an
// "info string" line in the standard one, where every line must be valid UCI.
void reportMessage(std::string_view text);

}  // namespace uci
