// Chess960 castling: the board's rules against hand-worked corners, and its perft
// against an independent move generator (Stockfish's "go perft" with UCI_Chess960).
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "board/perft.h"
#include "board_fixture.h"
#include "uci/engine_process.h"

using namespace board;

namespace {

// The start position numbered n (0..959) in the usual numbering: the light-squared
// bishop, the dark-squared bishop, the queen on the n-th free square, the knights by
// pair, then rook, king, rook on the three squares left. X-FEN castling rights.
std::string startPosition960(int n) {
    std::string rank(8, ' ');
    // n is read as mixed-radix digits, 4 * 4 * 6 * 10 = 960: each step takes a remainder and
    // divides it away. The odd indices 1, 3, 5, 7 are the files b, d, f, h, and the even ones
    // below are a, c, e, g, so the two bishops can't collide.
    rank[static_cast<size_t>(2 * (n % 4) + 1)] = 'b';
    n /= 4;
    rank[static_cast<size_t>(2 * (n % 4))] = 'b';
    n /= 4;
    const auto placeOnFree = [&](int index, char piece) {
        // The index counts down on free squares alone, because && skips the decrement on an
        // occupied one. With "  b b" and index 2, the square at position 3 is taken.
        for (char& square : rank)
            if (square == ' ' && index-- == 0) {
                square = piece;
                return;
            }
    };
    placeOnFree(n % 6, 'q');
    n /= 6;
    // The ten pairs out of five free squares. After the divisions n is at most 959 / 96 = 9, so an
    // argument of 960 or more would read past the table.
    static const int knights[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    // The second knight's index counts the free squares left after the first.
    placeOnFree(knights[n][1], 'n');
    // The higher index of the pair was placed first. Filling a square shifts only the free squares
    // to its right, so the lower index still means the same square here.
    placeOnFree(knights[n][0], 'n');
    // Three squares are left, and each call fills the leftmost one, which puts the king between
    // its rooks.
    placeOnFree(0, 'r');
    placeOnFree(0, 'k');
    placeOnFree(0, 'r');
    std::string white = rank;
    // All eight squares hold a lower-case letter by now, so the shift to upper case needs no check
    // for blanks.
    for (char& c : white) c = static_cast<char>(c - 'a' + 'A');
    return rank + "/pppppppp/8/8/8/8/PPPPPPPP/" + white + " w KQkq - 0 1";
}

const char* findStockfish() {
    // The first executable path wins. The result points to a string literal, so it stays valid
    // after the loop.
    for (const char* path : {"/usr/games/stockfish", "/usr/bin/stockfish"})
        if (access(path, X_OK) == 0) return path;
    return nullptr;
}

// One Stockfish process for the whole suite, set to Chess960.
class Oracle {
public:
    explicit Oracle(const char* path) : engine_(path) {
        engine_.SendLine("setoption name UCI_Chess960 value true");
        engine_.SendLine("isready");
        // Waiting for "readyok" makes sure the option has been handled before the first position
        // is sent.
        engine_.ReadUntil([](const std::string& line) { return line == "readyok"; });
    }
    // Sends its own position each time, so calls don't depend on one another. It reads up to the
    // total, which leaves no output of this run to be taken for the next one's.
    uint64_t perft(const std::string& fen, int depth) {
        engine_.SendLine("position fen " + fen);
        engine_.SendLine("go perft " + std::to_string(depth));
        const auto lines =
            engine_.ReadUntil([](const std::string& line) { return line.starts_with("Nodes searched"); });
        // If the engine ends without a total, the answer is a count no perft here can reach, so
        // the caller's comparison fails instead of parsing a wrong line.
        if (lines.empty() || !lines.back().starts_with("Nodes searched")) return UINT64_MAX;
        // The number follows the colon, as in "Nodes searched: 197281"; stoull skips the space
        // before it.
        return std::stoull(lines.back().substr(lines.back().find(':') + 1));
    }

private:
    uci_test::EngineProcess engine_;
};

class Chess960 : public boardtest::BoardTest {
protected:
    static void SetUpTestSuite() {
        board::InitBoard();
        // Without an engine the pointer stays null, and the tests that compare against it skip
        // themselves while the others still run.
        if (const char* path = findStockfish()) oracle = new Oracle(path);
    }
    static void TearDownTestSuite() {
        delete oracle;
        oracle = nullptr;
    }
    // Static because googletest builds a new fixture object for each test, while the engine
    // process is shared by them all.
    static Oracle* oracle;
};

Oracle* Chess960::oracle = nullptr;

// GTEST_SKIP returns from the enclosing function, so this has to stand directly in a test body,
// before the first use of oracle; in a helper it would leave only the helper.
#define NEED_ORACLE()                                                                                   \
    if (oracle == nullptr)                                                                              \
    GTEST_SKIP() << "stockfish is not installed (Debian package stockfish, /usr/games/stockfish): the " \
                    "comparison with an independent move generator is skipped"

Board from960(const std::string& fen) {
    Board b{};
    // ParseFEN answers with an error text, empty on success. EXPECT is used since ASSERT can't
    // return from a function that has a result; after a failure the board is still handed back.
    EXPECT_EQ(b.ParseFEN(fen, true), "") << fen;
    return b;
}

bool leavesKingSafe(Board& b, Move move) {
    // Taken before the move, because MakeMove passes the turn to the other side.
    const Color mover = b.WhiteToMove;
    b.MakeMove(move);
    const bool safe = !b.IsUnderAttack(b.KingSquare(mover), mover);
    b.UnMakeMove(move);
    return safe;
}

// Keeps the pseudo-legal moves that don't leave the king attacked. That test sees only the
// position after the move, so castling out of check or across an attacked square must already be
// refused by the generator. The board is back in its given state on return.
std::vector<Move> legalMoves(Board& b) {
    MoveList list;
    b.GeneratePseudoMoves(list);
    std::vector<Move> moves;
    for (int i = 0; i < list.Index; ++i)
        if (leavesKingSafe(b, list.List[i])) moves.push_back(list.List[i]);
    return moves;
}

std::vector<std::string> castlingTexts(Board& b) {
    std::vector<std::string> texts;
    for (Move m : legalMoves(b))
        if (m.Flag() == KingCastle || m.Flag() == QueenCastle) texts.push_back(MoveText(m, b, true));
    // Sorted so that the result doesn't depend on the order of generation; the expected lists in
    // the corner table must therefore be in alphabetical order too.
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The castlings whose corner it is, by hand: the legal castlings of each position
// written as the king taking its rook, and the castling field after a few moves.
struct Corner {
    const char* name;
    const char* fen;
    std::vector<std::string> castlings;
    std::vector<const char*> moves = {};  // played (king-takes-rook text) before the field is read
    const char* fieldAfter = nullptr;     // Shredder-FEN castling field after the moves
};

const std::vector<Corner>& corners() {
    // Two rows traced: with rooks on b1 and g1 facing rooks on b8 and g8, short castling moves the
    // g1 rook to f1 and opens the g-file onto the king, so only d1b1 is left. With a black rook on
    // a1 and the castling rook on b1, long castling takes the b1 rook to d1 and the king on c1
    // stands in check along the rank.
    static const std::vector<Corner> table = {
        {"king already on its target (short), long across the board",
         "6k1/8/8/8/8/8/8/R5KR w HA - 0 1",
         {"g1a1", "g1h1"}},
        {"king already on its target (long)", "4k3/8/8/8/8/8/8/R1K4R w HA - 0 1", {"c1a1", "c1h1"}},
        {"rook on the king's target square", "4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", {"e1b1", "e1g1"}},
        {"rook on the king's target, long side", "4k3/8/8/8/8/8/8/2R1K2R w HC - 0 1", {"e1c1", "e1h1"}},
        {"king between its rooks with both rights", "4k3/8/8/8/8/8/8/1R1K2R1 w GB - 0 1", {"d1b1", "d1g1"}},
        {"the target square attacked through the rook on it", "1r1k2r1/8/8/8/8/8/8/1R1K2R1 w GBgb - 0 1", {"d1b1"}},
        {"king and rook swap (short)", "2k5/8/8/8/8/8/8/5KR1 w G - 0 1", {"f1g1"}},
        {"king and rook swap (long)", "5k2/8/8/8/8/8/8/2RK4 w C - 0 1", {"d1c1"}},
        {"rook already on its target, the king passing it", "4k3/8/8/8/8/8/8/3R1K2 w D - 0 1", {"f1d1"}},
        {"long castling blocked only by the other rook", "4k3/8/8/8/8/8/8/RKR5 w CA - 0 1", {"b1c1"}},
        {"short castling blocked only by an inner rook", "5k2/8/8/8/8/8/8/5KRR w H - 0 1", {}},
        {"king passes an attacked square", "4r1k1/8/8/8/8/8/8/1K5R w H - 0 1", {}},
        {"only the rook's start is attacked", "7r/8/8/2k5/8/8/8/1K5R w H - 0 1", {"b1h1"}},
        {"the moving rook uncovers its king's target", "4k3/8/8/8/8/8/8/rR3K2 w B - 0 1", {}},
        {"king in check", "4r2k/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", {}},
        {"black: short and long", "1rk3r1/8/8/8/8/8/8/4K3 b gb - 0 1", {"c8b8", "c8g8"}},
        {"X-FEN: K is the outermost rook, blocked by the inner one", "4k3/8/8/8/8/8/8/R3KR1R w KQ - 0 1", {"e1a1"}},
        {"X-FEN: the inner rook named by its file", "4k3/8/8/8/8/8/8/R3KR1R w FQ - 0 1", {"e1a1", "e1f1"}},
        {"rights lost when the rook is captured", "1r2k3/8/8/8/8/8/8/1R2K1R1 b GBb - 0 1", {"e8b8"}, {"b8b1"}, "G"},
        {"rights lost when the rook moves",
         "4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1",
         {"e1b1", "e1g1"},
         {"g1g2", "e8e7"},
         "B"},
        {"rights lost when the king moves", "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", {"e1b1"}, {"e1f1"}, "gb"},
        {"rights lost by castling", "1r2k1r1/8/8/8/8/8/8/1R2K1R1 b GBgb - 0 1", {"e8b8"}, {"e8b8"}, "GB"},
    };
    return table;
}

TEST_F(Chess960, CastlingCornersByHand) {
    for (const Corner& corner : corners()) {
        Board b = from960(corner.fen);
        EXPECT_EQ(castlingTexts(b), corner.castlings) << corner.name;
        for (const char* text : corner.moves) {
            const Move move = ParseMove(b, text, true);
            // Stops the whole test here, since an empty move must not be made on the board.
            ASSERT_FALSE(move.IsEmpty()) << corner.name << ": " << text;
            b.MakeMove(move);
        }
        if (corner.fieldAfter != nullptr) {
            const std::string fen = WriteFEN(b, true);
            // The field starts three characters after the first space: past the space, the side
            // letter and another space. One character more than the field is compared, so an
            // expected "G" doesn't pass for "Gb".
            EXPECT_EQ(fen.substr(fen.find(' ') + 3, std::string(corner.fieldAfter).size() + 1),
                      std::string(corner.fieldAfter) + " ")
                << corner.name << ": " << fen;
        }
    }
}

TEST_F(Chess960, CastlingCornersAgainstTheOracle) {
    NEED_ORACLE();
    for (const Corner& corner : corners())
        for (int depth = 1; depth <= 3; ++depth) {
            Board b = from960(corner.fen);
            EXPECT_EQ(Perft(b, depth), oracle->perft(corner.fen, depth)) << corner.name << " depth " << depth;
        }
}

TEST_F(Chess960, MakeAndUnmakeRestoreEveryCastling) {
    for (const Corner& corner : corners()) {
        Board b = from960(corner.fen);
        const Board before = b;
        // The moves are a copy made before the loop, so making and unmaking them on the same board
        // doesn't disturb the iteration.
        for (Move m : legalMoves(b)) {
            if (m.Flag() != KingCastle && m.Flag() != QueenCastle) continue;
            const std::string text = MoveText(m, b, true);
            b.MakeMove(m);
            // The keys after castling are those of the position read afresh.
            const Board fresh = from960(WriteFEN(b, true));
            EXPECT_EQ(b.Hash, fresh.Hash) << corner.name << " " << text;
            EXPECT_EQ(b.Castling, fresh.Castling) << corner.name << " " << text;
            EXPECT_EQ(b.Material.opening, fresh.Material.opening) << corner.name << " " << text;
            // The king on g or c, the rook beside it on f or d.
            const Square base = b.WhiteToMove == White ? A8 : A1;
            const Color mover = b.GetEnemyColor();
            const bool isShort = m.Flag() == KingCastle;
            EXPECT_EQ(b.KingSquare(mover), base + (isShort ? G1 : C1)) << corner.name << " " << text;
            EXPECT_TRUE(b.Bitboards[mover][Rook] & SquareBit(base + (isShort ? F1 : D1))) << corner.name << " " << text;
            // The comparison with the saved board also guards the next round, which starts from
            // this same board.
            b.UnMakeMove(m);
            boardtest::ExpectSamePosition(b, before, std::string(corner.name) + " " + text);
        }
    }
}

TEST_F(Chess960, FenRoundTripsInBothForms) {
    // The two arrays are pairs by index. Shredder-FEN names the rook's file, while X-FEN writes K
    // or Q for the outermost rook and a file letter for an inner one: with rooks on f1 and h1, the
    // right of the f1 rook is F in both forms.
    const char* shredder[] = {"4k3/8/8/8/8/8/8/R3KR1R w FA - 0 1", "1r1k2r1/8/8/8/8/8/8/1R1K2R1 w GBgb - 0 1",
                              "rk2r3/8/8/8/8/8/8/RK2R3 b EAea - 3 1", "4k3/8/8/8/8/8/8/RKR5 w CA - 0 1"};
    const char* xfen[] = {"4k3/8/8/8/8/8/8/R3KR1R w FQ - 0 1", "1r1k2r1/8/8/8/8/8/8/1R1K2R1 w KQkq - 0 1",
                          "rk2r3/8/8/8/8/8/8/RK2R3 b KQkq - 3 1", "4k3/8/8/8/8/8/8/RKR5 w KQ - 0 1"};
    for (size_t i = 0; i < std::size(shredder); ++i) {
        const Board a = from960(shredder[i]), b = from960(xfen[i]);
        EXPECT_EQ(WriteFEN(a, true), shredder[i]);
        EXPECT_EQ(WriteFEN(a, false), xfen[i]);
        EXPECT_EQ(WriteFEN(b, true), shredder[i]);
        EXPECT_EQ(WriteFEN(b, false), xfen[i]);
        // The key must depend on the rights themselves and not on the letters they were read from.
        EXPECT_EQ(a.Hash, b.Hash) << shredder[i];
        for (Color c : {White, Black})
            for (uint8_t side : {CastleShort, CastleLong})
                if (a.CanCastle(c, side)) {
                    EXPECT_EQ(a.CastleRookFrom(c, side), b.CastleRookFrom(c, side)) << xfen[i];
                }
    }
    // Standard chess in either form is standard chess.
    for (const char* fen : {StartFEN, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"}) {
        Board b = from960(fen);
        // HAha on the usual array names the same rooks as KQkq, so it must not switch the board to
        // Chess960 castling even though it was read in that mode.
        EXPECT_FALSE(b.Chess960Castling) << fen;
        EXPECT_EQ(WriteFEN(b, false), StartFEN);
        EXPECT_EQ(Perft(b, 4), 197281u) << fen;
    }
}

TEST_F(Chess960, StartPositionNumbering) {
    // 518 traced: 518 % 4 = 2 puts a bishop on f, 129 % 4 = 1 one on c, 32 % 6 = 2 the queen on
    // the third free file, d, and 5 picks the pair {1, 3}, the knights on b and g.
    EXPECT_EQ(startPosition960(518), StartFEN);
    // The two ends of the range: 0 takes the lowest choice at each step and 959 the highest.
    EXPECT_EQ(startPosition960(0), "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1");
    EXPECT_EQ(startPosition960(959), "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1");
}

// Random legal play from start positions, kept where castling rights are partial and
// a castling is legal: every move is checked for a hash equal to the fresh FEN's and
// for unmake restoring the board.
std::vector<std::string> randomPlayPositions(int wanted, uint32_t seed) {
    // The raw generator output is reduced with %, not through a standard distribution, whose
    // results differ between libraries. The games still change if the move generator's order does.
    std::mt19937 random(seed);
    std::vector<std::string> found;
    // A game yields at most one position, and the limit of 4 * wanted games ends the loop when too
    // few qualify, so fewer than wanted may come back.
    for (int game = 0; static_cast<int>(found.size()) < wanted && game < 4 * wanted; ++game) {
        Board b = from960(startPosition960(static_cast<int>(random() % 960)));
        for (int ply = 0; ply < 60; ++ply) {
            std::vector<Move> moves = legalMoves(b);
            if (moves.empty()) break;
            const Board before = b;
            const Move move = moves[random() % moves.size()];
            b.MakeMove(move);
            const std::string fen = WriteFEN(b, true);
            EXPECT_EQ(b.Hash, from960(fen).Hash) << fen;
            // The move is taken back on a copy, and the game goes on from b.
            Board back = b;
            back.UnMakeMove(move);
            boardtest::ExpectSamePosition(back, before, fen);
            const int rights = PopCount(b.Castling);
            // Lost rights never return, so the rest of this game could not yield a position.
            if (rights == 0) break;
            // Looks at the side to move alone: a castling open just to the other side doesn't
            // count.
            if (rights < 4 && !castlingTexts(b).empty()) {
                found.push_back(fen);
                break;
            }
        }
    }
    return found;
}

// The real checks are the expectations inside the helper, made after each move; the count only
// makes sure that enough games reached a usable position.
TEST_F(Chess960, RandomPlayKeepsKeysAndUnmakes) { EXPECT_GE(randomPlayPositions(40, 7).size(), 30u); }

TEST_F(Chess960, RandomPlayPositionsAgainstTheOracle) {
    NEED_ORACLE();
    const auto positions = randomPlayPositions(30, 11);
    // Guards against passing with few or no positions to compare.
    ASSERT_GE(positions.size(), 20u);
    for (const std::string& fen : positions) {
        Board b = from960(fen);
        EXPECT_EQ(Perft(b, 3), oracle->perft(fen, 3)) << fen;
    }
}

TEST_F(Chess960, StartPositionsAgainstTheOracle) {
    NEED_ORACLE();
    std::mt19937 random(3);
    for (int i = 0; i < 12; ++i) {
        // The remainder keeps the number within 0..959, the range startPosition960 accepts.
        const std::string fen = startPosition960(static_cast<int>(random() % 960));
        Board b = from960(fen);
        EXPECT_EQ(Perft(b, 3), oracle->perft(fen, 3)) << fen;
    }
}

// Deeper: start positions at depth 5 and positions from random play at depth 4 (the
// deep label runs these in the Release build).
TEST_F(Chess960, DeepStartPositionsAtDepthFive) {
    NEED_ORACLE();
    std::mt19937 random(5);
    for (int i = 0; i < 24; ++i) {
        const std::string fen = startPosition960(static_cast<int>(random() % 960));
        Board b = from960(fen);
        EXPECT_EQ(Perft(b, 5), oracle->perft(fen, 5)) << fen;
    }
}

TEST_F(Chess960, DeepRandomPlayAtDepthFour) {
    NEED_ORACLE();
    // Another seed than in the shallower tests, so these are other games and not just the same
    // ones searched deeper.
    for (const std::string& fen : randomPlayPositions(40, 13)) {
        Board b = from960(fen);
        EXPECT_EQ(Perft(b, 4), oracle->perft(fen, 4)) << fen;
    }
}

}  // namespace
