// The board initialiser: runs once at start-up, before anything reads the tables.
#pragma once

namespace board {

// Fills the castling tables and pawn masks, then draws the hashing keys.
void InitBoard();

}  // namespace board
