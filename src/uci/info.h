// The standard dialect's report lines: "info" per searched line, and "bestmove".
#pragma once

#include <string>

#include "evaluation/game/eval.h"
#include "search/limits.h"
#include "search/limits.h"
#include "search/result.h"

namespace uci {

// "info depth D seldepth S [multipv K] score cp N|mate N [lowerbound|upperbound]
// nodes N nps N hashfull N time T pv m1 m2 ..."; "pv" is left out when the line
// has no move (a mated or stalemated root). With wdl, " wdl W D L" follows the score.
std::string formatInfo(const search::SearchInfo& info, bool withMultiPV, const evaluation::game::Wdl* wdl = nullptr);

// "bestmove m", then " ponder p" when the line has a second move; "bestmove 0000"
// when the root has no legal move.
std::string formatBestmove(const search::SearchResult& result);

}  // namespace uci
