// Short mates that start with a sacrifice: the side that offers the piece is far
// below the window a ply later, where razoring hands the node to quiescence, which
// does not see the mating check. Razoring pays in games (sparing such checks cost
// Elo in every form tried), so these come a few plies late; they must come by depth
// 8, with either evaluation, fresh or after the other searches.
#include <string>
#include <vector>

#include "evaluation/network/current.h"
#include "search/game/internal.h"
#include "search/game/search.h"
#include "search/game/table.h"
#include "search/search_fixture.h"
#include "search/stop.h"

namespace {

using searchtest::FromFEN;

struct Mate {
    const char* name;
    const char* fen;
    const char* first;  // the move that starts it
};

// Mates in two: three plies.
const Mate mates[] = {
    {"a rook offered to the king, a capture with check mates", "6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1",
     "g2g1"},
    {"a knight's quiet check offered, a capture of a defended pawn mates",
     "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "d5f6"},
    {"back rank: the first rook offered, the second takes back and mates", "2r3k1/5ppp/8/8/8/8/3R1PPP/3R2K1 w - - 0 1",
     "d2d8"},
    {"smothered mate after a queen offered with check", "r6k/6pp/7N/8/2Q5/8/6PP/6K1 w - - 0 1", "c4g8"},
    {"a queen taken on h7, a quiet rook check on the file mates", "1r5k/4Nppp/8/7Q/8/3R4/5PPP/6K1 w - - 0 1", "h5h7"},
};

std::vector<search::SearchInfo>& infos() {
    static std::vector<search::SearchInfo> lines;
    return lines;
}
void keep(const search::SearchInfo& info) { infos().push_back(info); }

class GameShortMates : public searchtest::SearchTest {
protected:
    void SetUp() override {
        searchtest::SearchTest::SetUp();
        search::game::setHashSize(4);
        fresh();
    }
    void TearDown() override {
        evaluation::network::choose(evaluation::network::BuiltInName);
        evaluation::network::commit();
        searchtest::SearchTest::TearDown();
    }

    static void fresh() {
        search::clearSearchTables();
        search::game::newGame();
        search::prepareSearch();
    }

    static void use(const char* evaluation) {
        evaluation::network::choose(evaluation);
        evaluation::network::commit();
    }

    // The first depth up to maxDepth whose line is the mate in two from the given
    // move; 0 when none is.
    static int mateDepth(const Mate& m, int maxDepth) {
        board::Board b = FromFEN(m.fen);
        search::game::setGameKeys(&b.Hash, 1);
        infos().clear();
        search::SearchLimits limits;
        limits.maxDepth = maxDepth;
        search::game::Run(b, limits, keep);
        for (const search::SearchInfo& info : infos())
            if (info.mateMoves == 2 && info.pvLength > 0 && info.pv[0].MoveToString() == m.first) return info.depth;
        return 0;
    }
};

TEST_F(GameShortMates, FoundAtASmallDepthWithEitherEvaluation) {
    for (const char* evaluation : {evaluation::network::BuiltInName, evaluation::network::HandWrittenName}) {
        use(evaluation);
        for (const Mate& m : mates) {
            SCOPED_TRACE(std::string(evaluation) + ": " + m.name);
            fresh();
            const int depth = mateDepth(m, 10);
            EXPECT_GE(depth, 1);
            EXPECT_LE(depth, 8);
        }
    }
}

// The histories and the table that earlier searches leave (as in a game, or a
// client's session) do not push the mates back: each after all the others.
TEST_F(GameShortMates, FoundAfterTheOtherSearches) {
    for (int round = 0; round < 2; ++round)
        for (const Mate& m : mates) {
            SCOPED_TRACE(m.name);
            search::prepareSearch();
            const int depth = mateDepth(m, 10);
            EXPECT_GE(depth, 1);
            EXPECT_LE(depth, 8);
        }
}

}  // namespace
