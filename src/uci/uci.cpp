#include "uci/uci.h"

#include "search/output.h"

namespace uci {

board::Board boardUCI{};

void readyOK() { search::WriteLine("readyok"); }

void StartUCI() {}

}  // namespace uci
