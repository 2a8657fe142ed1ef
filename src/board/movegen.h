// Pseudo-legal move and capture generation: the operations are methods of Board (board.h).
#pragma once

#include "board.h"
