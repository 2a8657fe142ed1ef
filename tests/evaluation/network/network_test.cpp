// The network evaluation: the loader's checks, every instruction path against the
// scalar one and the scalar one against the format's definition, the incremental
// accumulators against fresh ones, the rules in front of the network, and the game
// search playing with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/init.h"
#include "board/makeUnmake.h"
#include "board/parsers.h"
#include "evaluation/game/eval.h"
#include "evaluation/network/accumulator.h"
#include "evaluation/network/builtIn.h"
#include "evaluation/network/current.h"
#include "evaluation/network/evaluate.h"
#include "evaluation/network/kernels.h"
#include "evaluation/network/network.h"
#include "evaluation/network/test_network.h"
#include "search/game/search.h"
#include "search/game/table.h"
#include "search/search.h"
#include "search/searchThreads.h"
#include "search/stop.h"

using namespace evaluation::network;

namespace {

// Sets up the board code once, before the first test of the suite, because the tests parse
// positions and generate moves straight away.
class NetworkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board::InitBoard(); }
};

// ParseFEN returns an error text that is empty on success. A bad FEN is recorded as a failure but
// does not stop the caller, which still gets the board.
board::Board fromFEN(const std::string& fen, bool chess960 = false) {
    board::Board b{};
    EXPECT_EQ(b.ParseFEN(fen, chess960), "") << fen;
    return b;
}

// The network is kept on the heap because its weights alone take nearly 400 kB. A parse error
// fails the test without ending it, so the returned pointer is never null.
std::unique_ptr<Network> parsed(const std::vector<uint8_t>& bytes) {
    auto net = std::make_unique<Network>();
    const std::string error = parse(bytes.data(), bytes.size(), *net);
    EXPECT_EQ(error, "");
    return net;
}

// Positions of every kind, Chess960 castling among them (FEN, chess960).
const std::pair<const char*, bool> positions[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", false},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
    {"4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", true},
    {"6k1/8/8/8/8/8/8/R5KR w HA - 0 1", true},
    {"4k3/8/8/8/8/8/8/1R1K2R1 w GB - 0 1", true},
    {"8/8/3k4/8/8/3K4/8/8 w - - 0 1", false},
    {"3qk3/8/8/8/8/8/8/3QK3 b - - 40 80", false},
};

// The format's definition, written out the long way.
int referenceScore(const Network& n, const board::Board& b) {
    // Plain int sums can't wrap here, unlike the 16-bit ones of the accumulators, so the two agree
    // only for weights small enough to stay within int16.
    int acc[2][Hidden];
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < Hidden; ++i) acc[p][i] = n.ftBias[i];
        for (int sq = 0; sq < 64; ++sq)
            for (int c = 0; c < 2; ++c)
                for (int t = board::Pawn; t <= board::King; ++t)
                    if ((b.Bitboards[c][t] >> sq) & 1) {
                        // Each side sees its own pieces in features 0 to 383 and the other side's
                        // from 384 on, with 64 squares per piece type. Black's view flips the
                        // ranks with sq ^ 56. For example, a white piece of type 2 on square 12
                        // is, for Black, 384 + 64 + 52 = 500.
                        const int f = (c == p ? 0 : 384) + (t - 1) * 64 + (p == board::White ? sq : sq ^ 56);
                        for (int i = 0; i < Hidden; ++i) acc[p][i] += n.ftWeights[f * Hidden + i];
                    }
    }
    // The side to move doubles as an index: its sums meet the first half of the output weights and
    // the opponent's, at stm ^ 1, the second half. Swapping the halves would score the position
    // for the wrong side.
    const int stm = b.WhiteToMove;
    int64_t out = n.outBias;
    for (int i = 0; i < Hidden; ++i) {
        out += int64_t{std::clamp(acc[stm][i], 0, QA)} * n.outWeights[i];
        out += int64_t{std::clamp(acc[stm ^ 1][i], 0, QA)} * n.outWeights[Hidden + i];
    }
    // Multiplying by Scale before dividing keeps the fraction until the end; the integer division
    // then truncates toward zero, and the kernels must round the same way to match.
    return static_cast<int>(out * Scale / (QA * QB));
}

std::vector<Kernels> availablePaths() {
    std::vector<Kernels> paths;
    // A null update pointer marks a path that can't be used here. The order matters to
    // BestPathIsOneOfThisBuilds, which reads the first entry when there is just one.
    for (Kernels k : {sse2Kernels(), avx2Kernels(), neonKernels(), simd128Kernels()})
        if (k.update) paths.push_back(k);
    return paths;
}

// The legal moves of b.
std::vector<board::Move> legalMoves(board::Board& b) {
    // Pseudo-legal moves may leave the mover's own king attacked, so each one is made, tested and
    // unmade. The board is back in its starting position when the list is returned.
    board::MoveList list;
    b.GeneratePseudoMoves(list);
    std::vector<board::Move> legal;
    // Read before MakeMove passes the turn; afterwards WhiteToMove would name the opponent, and
    // the test would look at the wrong king.
    const board::Color us = b.WhiteToMove;
    for (int i = 0; i < list.Index; ++i) {
        b.MakeMove(list.List[i]);
        if (!b.IsUnderAttack(b.KingSquare(us), us)) legal.push_back(list.List[i]);
        b.UnMakeMove(list.List[i]);
    }
    return legal;
}

TEST_F(NetworkTest, LoaderReadsTheFormatsLayout) {
    const std::vector<uint8_t> w = nettest::payload(7);
    const auto net = parsed(nettest::file(nettest::standardHeader(w), w));
    // Reads the 16-bit value at an index counted in values, not bytes, low byte first: the bytes
    // 0x34 0x12 give 0x1234.
    const auto at = [&](size_t index) { return static_cast<int16_t>(w[2 * index] | w[2 * index + 1] << 8); };
    // Feature-major weights, then the biases, the output weights and the output bias.
    EXPECT_EQ(net->ftWeights[0], at(0));
    EXPECT_EQ(net->ftWeights[5 * Hidden + 17], at(5 * Hidden + 17));
    EXPECT_EQ(net->ftWeights[Inputs * Hidden - 1], at(Inputs * Hidden - 1));
    // With 768 inputs and 256 hidden values, the weights fill indexes 0 to 196607, the biases
    // 196608 to 196863 and the output weights 196864 to 197375. The output bias takes the last
    // four bytes, which makes 394756 bytes in all.
    EXPECT_EQ(net->ftBias[3], at(Inputs * Hidden + 3));
    EXPECT_EQ(net->outWeights[0], at(Inputs * Hidden + Hidden));
    EXPECT_EQ(net->outWeights[2 * Hidden - 1], at(Inputs * Hidden + 3 * Hidden - 1));
    const size_t b = w.size() - 4;
    // The top byte is widened to unsigned first, because shifting a byte of 128 or more by 24 as
    // an int would run into the sign bit.
    EXPECT_EQ(net->outBias, static_cast<int32_t>(w[b] | w[b + 1] << 8 | w[b + 2] << 16 | uint32_t{w[b + 3]} << 24));
    EXPECT_EQ(headerValue(net->header, "command"), "test");
}

TEST_F(NetworkTest, LoaderRefusesEveryBrokenFileWithItsReason) {
    const std::vector<uint8_t> w = nettest::payload(8);
    const std::string header = nettest::standardHeader(w);
    // Two bytes less is exactly one weight missing, so the payload still holds whole 16-bit values
    // and only the size check can notice.
    std::vector<uint8_t> shortWeights(w.begin(), w.end() - 2);
    std::vector<uint8_t> longWeights = w;
    longWeights.push_back(0);
    std::vector<uint8_t> flipped = w;
    // One changed bit leaves the size and the header right, so only the checksum can tell this
    // file from a good one.
    flipped[1000] ^= 1;
    std::string otherArchitecture = header;
    // The replacement is as long as the text it replaces, so the header keeps its length and
    // differs in the architecture alone.
    otherArchitecture.replace(otherArchitecture.find("256-1"), 5, "512-1");
    std::string noChecksum = header.substr(0, header.find("payload-checksum"));
    std::vector<uint8_t> headerTooLong = nettest::file(header, w);
    // These bytes follow the eight-character magic and belong to the header's length. Filled with
    // 0xFF, they claim a header far longer than the whole file.
    headerTooLong[8] = 0xFF;
    headerTooLong[9] = 0xFF;
    headerTooLong[10] = 0xFF;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        // A part of the expected message, not all of it. Matching the reason shows that the
        // intended check refused the file and not an earlier one.
        const char* reason;
    } cases[] = {
        {"empty", {}, "not a Kestrum network file"},
        {"another magic", nettest::file(header, w, "KSTNET02"), "not a Kestrum network file"},
        {"header past the end", headerTooLong, "runs past the file's end"},
        {"another architecture", nettest::file(otherArchitecture, w), "architecture '768x2-512-1"},
        {"no architecture", nettest::file("command: x\n", w), "architecture '' is not"},
        {"weights cut short", nettest::file(header, shortWeights), "take 394754 bytes, not 394756"},
        {"a byte too many", nettest::file(header, longWeights), "take 394757 bytes, not 394756"},
        {"a bit changed", nettest::file(header, flipped), "checksum"},
        {"no checksum", nettest::file(noChecksum, w), "no payload-checksum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Network net;
        // The empty case passes a size of zero, and data() of an empty vector may be null, so
        // parse has to check the size before it reads anything.
        const std::string error = parse(c.bytes.data(), c.bytes.size(), net);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(loadFile("/nonexistent/net.knet", error), nullptr);
    EXPECT_NE(error.find("cannot open /nonexistent/net.knet"), std::string::npos) << error;
}

TEST_F(NetworkTest, ScalarPathScoresAsTheFormatDefinesAndEveryPathAsTheScalar) {
    // Moderate weights, and wide ones whose sums leave 0..255 on both sides and wrap.
    // (32 pieces of 900 and a bias of 3000 stay within int16.)
    const nettest::Ranges ranges[] = {{}, {900, -3000, 3000, 127}, {32767, -32768, 32767, 32767}};
    const std::vector<Kernels> paths = availablePaths();
    std::string names;
    for (const Kernels& k : paths) names += std::string(" ") + k.name;
    // Puts the compared paths in the test log, since a build without any vector path would
    // otherwise pass here without showing that nothing was compared.
    std::printf("paths compared with the scalar one:%s\n", names.empty() ? " none" : names.c_str());
#if defined(__x86_64__) || defined(__aarch64__)
    EXPECT_FALSE(paths.empty()) << "x86-64 has SSE2 at least, aarch64 NEON";
#endif
    for (const nettest::Ranges& r : ranges) {
        const auto net = parsed(nettest::networkFile(11, r));
        for (const auto& [fen, chess960] : positions) {
            SCOPED_TRACE(fen);
            const board::Board b = fromFEN(fen, chess960);
            Accumulator scalar;
            refresh(*net, b, scalar, scalarKernels());
            const int score = networkScore(*net, scalar, b.WhiteToMove, scalarKernels());
            // At 900 the largest sum is 32 * 900 + 3000 = 31800, below the int16 limit of 32767.
            // With weights up to 32767 the 16-bit sums wrap while the reference's do not, so there
            // the vector paths are held to the scalar path alone.
            if (r.ftWeight <= 900) {
                EXPECT_EQ(score, referenceScore(*net, b));  // no wrapping there
            }
            for (const Kernels& k : paths) {
                SCOPED_TRACE(k.name);
                Accumulator acc;
                refresh(*net, b, acc, k);
                // Compares the raw sums of both sides as well as the score, because clamping to
                // 0..QA could hide a difference: 300 and 400 give the same output when QA is 255.
                EXPECT_EQ(std::memcmp(acc.v, scalar.v, sizeof acc.v), 0);
                EXPECT_EQ(networkScore(*net, acc, b.WhiteToMove, k), score);
            }
        }
    }
}

TEST_F(NetworkTest, BestPathIsOneOfThisBuilds) {
    const Kernels& best = bestKernels();
    ASSERT_NE(best.update, nullptr);
    const std::vector<Kernels> paths = availablePaths();
    if (!paths.empty()) {
        // Two usable paths can only be SSE2 and AVX2 on one x86 processor, and the wider one must
        // then win. A single usable path must be the chosen one.
        EXPECT_STREQ(best.name, paths.size() > 1 ? "avx2" : paths[0].name);
    }
}

// Walks random lines from each position as a search does: moves and null moves
// made and unmade, siblings after each other, evaluation at some nodes only.
// Every evaluated node's sums must equal fresh ones.
void explore(AccumulatorStack& stack, const Network& net, board::Board& b, int ply, int depth, std::mt19937& rng,
             int& checked) {
    // Checking only about a third of the nodes leaves gaps, so the stack often has to bring its
    // sums forward over several plies that were never evaluated.
    if (rng() % 3 == 0) {
        Accumulator fresh;
        refresh(net, b, fresh);
        const Accumulator& kept = stack.at(ply, b);
        ASSERT_EQ(std::memcmp(kept.v, fresh.v, sizeof fresh.v), 0) << "ply " << ply;
        ++checked;
    }
    if (depth == 0) return;
    std::vector<board::Move> moves = legalMoves(b);
    std::shuffle(moves.begin(), moves.end(), rng);
    // Two moves at depths 4 and 3 and three below keep the tree small: at most 2 * 2 * 3 * 3 = 36
    // leaves, not counting null moves. Trying siblings matters because each one reuses the slots
    // the previous one filled.
    const size_t tried = std::min<size_t>(moves.size(), depth > 2 ? 2 : 3);
    for (size_t i = 0; i < tried; ++i) {
        // onMove comes before MakeMove because the change is worked out from the board as it
        // stands before the move, when the captured piece is still in place.
        stack.onMove(ply, b, moves[i]);
        b.MakeMove(moves[i]);
        explore(stack, net, b, ply + 1, depth - 1, rng, checked);
        b.UnMakeMove(moves[i]);
    }
    // Every castling and en passant capture here too: they are rare on random lines.
    for (board::Move m : moves) {
        // Capture promotions pass this filter too. These moves are checked one ply deep without
        // recursion, and after the random siblings, so slot ply + 1 still holds an older move's
        // sums that must not be taken for this one's.
        const board::MoveFlag f = m.Flag();
        if (f != board::KingCastle && f != board::QueenCastle && f != board::EnpassantCapture &&
            f != board::CapturePromotion)
            continue;
        stack.onMove(ply, b, m);
        b.MakeMove(m);
        Accumulator fresh;
        refresh(net, b, fresh);
        ASSERT_EQ(std::memcmp(stack.at(ply + 1, b).v, fresh.v, sizeof fresh.v), 0) << m.MoveToString();
        ++checked;
        b.UnMakeMove(m);
    }
    // A side in check may not pass, so the null move is tried only when the king of the side to
    // move is not attacked.
    if (rng() % 4 == 0 && !b.IsUnderAttack(b.KingSquare(b.WhiteToMove), b.WhiteToMove)) {
        // A null move changes no piece: the sums are the parent's.
        stack.onNullMove(ply);
        b.Enpassant = 0;  // what the game search's null move clears; no piece moves
        b.FlipTurn();
        std::swap(b.friends, b.enemies);
        explore(stack, net, b, ply + 1, depth - 1, rng, checked);
        // Flipping and swapping are each their own inverse, so doing both again gives the turn
        // back to the side that passed.
        b.FlipTurn();
        std::swap(b.friends, b.enemies);
    }
}

TEST_F(NetworkTest, IncrementalAccumulatorsEqualFreshOnesAlongRandomGames) {
    const auto net = parsed(nettest::networkFile(21));
    auto stack = std::make_unique<AccumulatorStack>();
    // The fixed seed makes a failure repeatable with the same standard library; std::shuffle may
    // use the generator differently in another one.
    std::mt19937 rng(5);
    int checked = 0;
    for (const auto& [fen, chess960] : positions) {
        SCOPED_TRACE(fen);
        board::Board game = fromFEN(fen, chess960);
        // A random game from the position, a small tree searched from each of its positions.
        for (int move = 0; move < 40; ++move) {
            // The tree works on a copy, so the game goes on from its own position. The tree
            // unmakes only moves it made itself, so its undo history can start at zero.
            board::Board b = game;
            b.unMakeInfoIndex = 0;
            stack->reset(net.get(), b);
            explore(*stack, *net, b, 0, 4, rng, checked);
            // An ASSERT inside explore leaves only that one call. Without this test the loops
            // would go on and bury the first failure under later ones.
            if (HasFatalFailure()) return;
            std::vector<board::Move> moves = legalMoves(game);
            // Leaving on an empty list also protects the modulo below from a division by zero at
            // mate or stalemate.
            if (moves.empty() || game.HalfmoveClock >= 100) break;
            game.MakeMove(moves[rng() % moves.size()]);
            if (game.unMakeInfoIndex > 300) game.unMakeInfoIndex = 0;
        }
    }
    // Guards against a run that passes because it compared almost nothing.
    EXPECT_GT(checked, 10000);
}

TEST_F(NetworkTest, MoveChangesCoverCastlingEnPassantAndPromotions) {
    using namespace board;
    const struct {
        const char* fen;
        bool chess960;
        const char* move;
        // Piece-and-square features that the move switches on and off. An ordinary move is 1 and
        // 1, and a captured piece adds a second sub, en passant included. A castling piece that
        // ends where it began counts for nothing: with the king on e1 and the rook on f1, only the
        // king moves, so 1 and 1.
        int adds, subs;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1g1", 2, 2},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, "e8c8", 2, 2},
        {"4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", true, "e1g1", 2, 2},  // the king to the rook's square
        {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", true, "e1f1", 1, 1},      // the rook stays: the king moves
        {"6k1/8/8/8/8/8/8/R5KR w HA - 0 1", true, "g1h1", 1, 1},     // the king stays: the rook moves
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true, "f1g1", 2, 2},      // king and rook swap squares
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false, "e5f6", 1, 2},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false, "g2h1q", 1, 2},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false, "g2g1n", 1, 1},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, "g1f3", 1, 1},
    };
    const auto net = parsed(nettest::networkFile(31));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        board::Board b = fromFEN(c.fen, c.chess960);
        // Chess960 castling is written as the king taking its own rook.
        const board::Move move = board::ParseMove(b, c.move, c.chess960);
        ASSERT_FALSE(move.IsEmpty()) << "no such legal move";
        // Must be taken while b still shows the position before the move; MakeMove further down
        // changes the board for the fresh sums.
        const Change change = changeOf(b, move);
        // No full rebuild may be asked for, since that would make the counts and the apply step
        // below meaningless.
        EXPECT_FALSE(change.refresh);
        EXPECT_EQ(change.addCount, c.adds);
        EXPECT_EQ(change.subCount, c.subs);
        Accumulator before, after, fresh;
        refresh(*net, b, before);
        apply(*net, before, change, after);
        b.MakeMove(move);
        refresh(*net, b, fresh);
        EXPECT_EQ(std::memcmp(after.v, fresh.v, sizeof fresh.v), 0);
    }
}

TEST_F(NetworkTest, RulesComeBeforeTheNetwork) {
    const auto net = parsed(nettest::networkFile(41, {900, -3000, 3000, 127}));
    auto stack = std::make_unique<AccumulatorStack>();
    const auto score = [&](const std::string& fen) {
        const board::Board b = fromFEN(fen);
        // Each position becomes the root of a new line of sums, so evaluate reads ply 0 and
        // nothing is left over from the position before.
        stack->reset(net.get(), b);
        return evaluate(*stack, 0, b);
    };
    // The hand-written evaluation's own rules give the same scores.
    for (const char* fen :
         {"8/8/3k4/8/8/3K4/8/8 w - - 0 1", "8/8/3k4/8/8/3KN3/8/8 b - - 0 1", "8/8/3k4/8/8/2BKN3/8/8 w - - 0 1",
          "8/8/3k4/8/8/3K4/8/6Q1 b - - 0 1", "k7/8/8/8/8/8/P7/K7 w - - 0 1", "1k6/8/8/8/8/8/P7/K7 b - - 0 1"}) {
        SCOPED_TRACE(fen);
        // Equal scores show that the rule answered and not the network, whose weights know nothing
        // of these endings.
        EXPECT_EQ(score(fen), evaluation::game::evaluate(fromFEN(fen)));
    }
    // Anything else is the network's, faded by the fifty-move clock as the hand-written score is.
    const std::string middle = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - ";
    const board::Board fresh = fromFEN(middle + "0 10");
    // The network's inputs are pieces and squares only, so this one raw score serves both clock
    // values below.
    const int raw = referenceScore(*net, fresh);
    EXPECT_EQ(score(middle + "0 10"), std::clamp(raw, -30000, 30000));
    // The factor is (200 - clock) / 200, here 140 / 200, so a raw score of 1000 becomes 700. The
    // limit of 30000 is applied after the fade, not before it.
    EXPECT_EQ(score(middle + "60 40"), std::clamp(raw * 140 / 200, -30000, 30000));
}

TEST_F(NetworkTest, GameSearchKeepsItsAccumulatorsRightAndItsAnswerDeterministic) {
    const std::string path = testing::TempDir() + "kestrum-search-test.knet";
    nettest::writeFile(path, nettest::networkFile(51));
    // choose returns an error text, empty on success, and is followed by commit before any search
    // starts.
    ASSERT_EQ(choose(path), "");
    commit();
    // The counters are cleared before auditing is switched on, so they count only this test's
    // searches.
    audit().checked = 0;
    audit().wrong = 0;
    audit().on = true;
    // Starts each search from a new game, so that nothing learned by an earlier one steers it. The
    // node count is returned with the move because two searches can agree on the move and still
    // have walked different trees.
    const auto bestAt = [](const std::string& fen, int depth) {
        board::Board b = fromFEN(fen);
        search::game::newGame();
        search::game::setGameKeys(&b.Hash, 1);
        search::prepareSearch();
        search::SearchLimits limits;
        limits.maxDepth = depth;
        const search::SearchResult r = search::game::Run(b, limits, nullptr);
        return std::make_pair(r.bestMove.MoveToString(), b.Nodes);
    };
    for (const auto& [fen, chess960] : positions) {
        // bestAt parses without the Chess960 flag, so those positions are left out.
        if (chess960) continue;
        SCOPED_TRACE(fen);
        const auto first = bestAt(fen, 7);
        EXPECT_EQ(bestAt(fen, 7), first);
    }
    // Helper threads keep their own lines of sums.
    ASSERT_GE(search::setSearchThreads(3), 1);
    for (const auto& [fen, chess960] : positions) {
        if (chess960) continue;
        board::Board b = fromFEN(fen);
        std::vector<std::string> legal;
        for (board::Move m : legalMoves(b)) legal.push_back(m.MoveToString());
        // With several threads the timing can change the answer, so this only asks for a legal
        // move and not for the same move and node count twice.
        EXPECT_NE(std::find(legal.begin(), legal.end(), bestAt(fen, 8).first), legal.end()) << fen;
    }
    // Back to one thread before the audit is switched off and its totals are read, so later tests
    // also search with a single thread.
    search::setSearchThreads(1);
    audit().on = false;
    // Without enough checks, zero wrong sums would prove nothing.
    EXPECT_GT(audit().checked.load(), 1000);
    EXPECT_EQ(audit().wrong.load(), 0);
    // Back to the hand-written evaluation: the game search's signature position counts as before.
    ASSERT_EQ(choose(HandWrittenName), "");
    commit();
    // The choice is shared by the whole process. Ending on the built-in name restores what the
    // next test expects from describeChoice.
    ASSERT_EQ(choose(BuiltInName), "");
    commit();
    std::remove(path.c_str());
}

}  // namespace

namespace {

TEST_F(NetworkTest, BuiltInNetworkLoadsWhenTheBuildHasOne) {
    // cmake/EmbedNetwork.cmake wrote builtInNetworkData; a build without a file has none.
    if (builtInNetworkSize == 0) {
        // Without embedded data there is no network object at all, and the description must name
        // the hand-written evaluation as the fallback.
        EXPECT_EQ(builtIn(), nullptr);
        EXPECT_EQ(describeChoice(), "the hand-written evaluation (no network is built in)");
    } else {
        // This has to be an ASSERT because the lines below read through the pointer.
        ASSERT_NE(builtIn(), nullptr) << "the built-in network does not load";
        EXPECT_EQ(builtIn()->origin, BuiltInName);
        EXPECT_EQ(headerValue(builtIn()->header, "architecture"), Architecture);
    }
}

}  // namespace
