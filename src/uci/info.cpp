/*
 * Builds the text of the "info" and "bestmove" lines from the search's results and returns it;
 * writing it out is left to the caller. Moves in both lines go through moveText, whose castling
 * notation is fixed at "go", so a move is spelt alike in the reports and in the reply.
 */
#include "uci/info.h"

#include <algorithm>

#include "evaluation/weights.h"
#include "uci/chess960.h"
#include "search/bound.h"

namespace uci {

std::string formatInfo(const search::SearchInfo& info, bool withMultiPV, const evaluation::game::Wdl* wdl) {
    std::string line = "info depth " + std::to_string(info.depth) + " seldepth " + std::to_string(info.selDepth);
    if (withMultiPV) line += " multipv " + std::to_string(info.multiPV);
    // A line without moves whose score lies beyond every static score is a root that
    // is mated already: interfaces know that as "mate 0".
    const bool matedRoot = info.pvLength == 0 && info.score < -evaluation::maxStaticScore;
    // mateMoves is 0 for a plain centipawn score too, so only matedRoot can lead to "mate 0".
    if (info.mateMoves != 0 || matedRoot) line += " score mate " + std::to_string(info.mateMoves);
    else line += " score cp " + std::to_string(info.score);
    if (wdl != nullptr)
        line += " wdl " + std::to_string(wdl->win) + " " + std::to_string(wdl->draw) + " " + std::to_string(wdl->loss);
    if (info.bound == search::BoundLower) line += " lowerbound";
    else if (info.bound == search::BoundUpper) line += " upperbound";
    // Times under a millisecond count as 1 ms, which avoids a division by zero: 500 nodes in 0 ms
    // report 500000.
    const int64_t nps = info.nodes * 1000 / std::max<int64_t>(info.timeMs, 1);
    line += " nodes " + std::to_string(info.nodes) + " nps " + std::to_string(nps) + " hashfull " +
            std::to_string(info.hashfull) + " time " + std::to_string(info.timeMs);
    if (info.pv != nullptr && info.pvLength > 0) {
        line += " pv";
        for (int i = 0; i < info.pvLength; ++i) line += ' ' + moveText(info.pv[i]);
    }
    return line;
}

std::string formatBestmove(const search::SearchResult& result) {
    if (!result.hasLegalMove || result.bestMove.IsEmpty()) return "bestmove 0000";
    std::string line = "bestmove " + moveText(result.bestMove);
    if (!result.ponderMove.IsEmpty()) line += " ponder " + moveText(result.ponderMove);
    return line;
}

}  // namespace uci
