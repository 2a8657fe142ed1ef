// The search worker: the one thread that searches boardUCI, started, stopped,
// released and joined only from the command loop's thread.
#pragma once

#include <cstdint>

#include "search/limits.h"
#include "uci/gameHistory.h"
#include "uci/strength.h"
#include "uci/timeManager.h"

namespace uci {

// Default dialect: searches boardUCI until stopTime on a new worker, which writes
// its own lines and "bestmove". No search may be running.
void startTimedSearch(int64_t stopTime);

// A standard-dialect search, as "go" planned it.
struct PlannedSearch {
    search::SearchLimits limits;        // stopTime already set unless pondering
    bool ponder = false;                // no time limit until "ponderhit"
    int64_t budgetAfterPonderhit = -1;  // milliseconds from "ponderhit"; -1 for none
    bool holdBestmove = false;          // infinite: "bestmove" only after "stop"
    // A clock search: the time manager stops it between iterations, and a ponder
    // search counts its time from "go ponder" once "ponderhit" comes.
    bool clockManaged = false;
    TimePlan timePlan;
    int64_t startedAt = 0;  // nowMillis at "go"
    // A weaker level: the lines of the last depth are chosen from, and only the
    // first shownLines of them are printed (the level may search more).
    StrengthLevel strength;
    int shownLines = 1;
    // The root moves that draw by repetition or the fifty-move rule: their lines
    // report 0, and a clock search at full strength plays them only when it is worse.
    RootDraws draws;
    // One legal root move (or one named): a clock search answers it from depth 1.
    bool forced = false;
    // UCI_ShowWDL: every info line with a score carries the chances of win, draw and loss.
    bool showWdl = false;
};

// Standard dialect: runs planned on a new worker, which writes its info lines and,
// once released, its "bestmove". No search may be running.
void startStandardSearch(const PlannedSearch& planned);

// With helpers, the milliseconds the last search that ended on its stop time went
// past it: the next one stops that much sooner. 0 with one thread. No search may be
// running.
int64_t stopLagMs();

// Whether a search is running (or its bestmove still to be written). Command loop only.
bool searchRunning();

// Standard dialect: ends the running search, if any, and returns once its
// "bestmove" is written. With none running it does nothing.
void stopSearch();

// Standard dialect: the pondering search becomes the normal one, its clock counted
// from now. Ignored when no search is pondering.
void ponderHit();

// Returns once no search is running, its "bestmove" written. If "quit" or the end
// of input arrives meanwhile, the process ends at once instead.
void waitForSearch();

// Called by the input reader after "quit" or the end of input: any wait in
// waitForSearch gives up and ends the process.
void interruptSearchWaits();

}  // namespace uci
