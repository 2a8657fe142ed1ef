// The UCI command loop.
#pragma once

namespace uci {

void StartUCI();

}  // namespace uci
