/*
 * Clears the shared position only after the running search has ended, then answers.
 */
#include "uci/newGame.h"

#include "uci/worker.h"
#include "uci/uci.h"

namespace uci {

void newGame() {
    waitForSearch();
    boardUCI = board::Board{};
    readyOK();
}

}  // namespace uci
