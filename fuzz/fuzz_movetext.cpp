// Looks up arbitrary move texts in a few positions and plays what is found:
// a text never reads past its end, and a found move is one the generator lists.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "board/board.h"
#include "board/init.h"
#include "board/parsers.h"

namespace {

const char* positions[] = {
    board::StartFEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    "8/8/8/8/8/8/8/8 w - - 0 1",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    board::InitBoard();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const board::Board start = [&] {
        board::Board b{};
        b.ParseFEN(positions[data[0] % (sizeof positions / sizeof *positions)]);
        return b;
    }();
    board::Board b = start;
    // The rest is a list of move texts separated by spaces, played in turn.
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    int played = 0;
    while (!text.empty() && played < 64) {
        const size_t end = text.find(' ');
        const std::string_view token = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const board::Move m = board::ParseMove(b, token);
        if (m.IsEmpty()) continue;
        board::MoveList moves;
        b.GeneratePseudoMoves(moves);
        bool listed = false;
        for (int i = 0; i < moves.Index; ++i) listed = listed || moves.List[i].Value == m.Value;
        if (!listed || token.size() < 4) std::abort();
        b.MakeMove(m);
        ++played;
    }
    return 0;
}
