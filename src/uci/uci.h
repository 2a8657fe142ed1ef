// The UCI command loop: reads command lines from standard input and dispatches them.
#pragma once

#include "board/board.h"

namespace uci {

// The front end's single position, searched in place by the search worker.
extern board::Board boardUCI;

void StartUCI();

// Writes "readyok".
void readyOK();

}  // namespace uci
