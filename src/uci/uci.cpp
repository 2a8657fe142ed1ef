#include "uci/uci.h"

namespace uci {

void StartUCI() {}

}  // namespace uci
