/*
 * Holds the process-wide dialect, derives one from a program's name, and shapes messages to fit
 * the dialect in force. The choice is a plain variable without a lock, so it must be set before
 * other threads read it.
 */
#include "uci/dialect.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "search/output.h"

namespace uci {

namespace {

Dialect current = Dialect::Default;

}  // namespace

void setDialect(Dialect chosen) { current = chosen; }

Dialect dialect() { return current; }

Dialect dialectForProgramName(std::string_view programName, NameRules rules) {
    const bool windows = rules == NameRules::Windows;
    // Under Windows rules, C:\bin\Kestrum-UCI.EXE is cut after its last separator, then lowered
    // and shortened to kestrum-uci.
    const size_t slash = programName.find_last_of(windows ? "/\\" : "/");
    std::string name(slash == std::string_view::npos ? programName : programName.substr(slash + 1));
    if (windows) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
    }
    return name == "kestrum-uci" ? Dialect::Standard : Dialect::Default;
}

void reportMessage(std::string_view text) {
    if (standardDialect()) search::WriteLine("info string " + std::string(text));
    else search::WriteLine(text);
}

}  // namespace uci
