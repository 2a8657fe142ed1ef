#include "uci/newGame.h"

#include "uci/go.h"
#include "uci/uci.h"

namespace uci {

void newGame() {
    waitForSearch();
    boardUCI = board::Board{};
    readyOK();
}

}  // namespace uci
