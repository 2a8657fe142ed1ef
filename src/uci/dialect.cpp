#include "uci/dialect.h"

#include <string>

#include "search/output.h"

namespace uci {

namespace {

Dialect current = Dialect::Default;

}  // namespace

void setDialect(Dialect chosen) { current = chosen; }

Dialect dialect() { return current; }

void reportMessage(std::string_view text) {
    if (standardDialect()) search::WriteLine("info string " + std::string(text));
    else search::WriteLine(text);
}

}  // namespace uci
