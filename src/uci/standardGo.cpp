#include "uci/standardGo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "board/parsers.h"
#include "search/search.h"
#include "uci/options.h"
#include "uci/timeManager.h"

namespace uci {

namespace {

// The number after tokens[i], if there is one; held at the 64-bit limits.
std::optional<int64_t> valueAfter(const std::vector<std::string>& tokens, size_t i) {
    if (i + 1 >= tokens.size()) return std::nullopt;
    return parseSaturated(tokens[i + 1]);
}

bool isClockKey(const std::string& key) {
    return key == "wtime" || key == "btime" || key == "winc" || key == "binc";
}

// A time with a fraction or an exponent ("100.5", "1e5"): its whole milliseconds,
// held at the 64-bit limits; none for anything that is no such number.
std::optional<int64_t> wholeMilliseconds(const std::string& text) {
    const size_t digit = text.find_first_of("0123456789");
    // A sign at most before the digits: no "inf", "nan", hexadecimal or spaces.
    if (digit == std::string::npos || digit > 1 || (digit == 1 && text[0] != '+' && text[0] != '-') ||
        text.find_first_not_of("0123456789+-.eE") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || std::isnan(value)) return std::nullopt;
    // 2^63 is exactly representable; anything at or past it is held at the limit.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit) return std::numeric_limits<int64_t>::max();
    if (value <= -limit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::trunc(value));
}

bool isGoKey(const std::string& word) {
    static const char* const keys[] = {"searchmoves", "ponder", "wtime", "btime",   "winc",  "binc",
                                       "movestogo",   "depth",  "nodes", "mate", "movetime", "infinite"};
    return std::find(std::begin(keys), std::end(keys), word) != std::end(keys);
}

void readSearchMoves(const std::vector<std::string>& tokens, size_t& i, board::Board& b, GoRequest& request) {
    bool named = false;
    for (; i < tokens.size() && !isGoKey(tokens[i]); ++i) {
        named = true;
        const board::Move move =
            board::IsMoveText(tokens[i]) ? board::ParseMove(b, tokens[i], engineOptions().chess960) : board::Move{};
        if (!search::isLegalMove(b, move)) {
            request.notes.push_back("searchmoves: " + tokens[i] + " is not a legal move here, skipped");
            continue;
        }
        bool listed = false;
        for (int k = 0; k < request.searchMoves.Index; ++k) listed |= request.searchMoves.List[k].SameMove(move);
        if (!listed) request.searchMoves.Push(move);
    }
    if (named && request.searchMoves.Index == 0)
        request.notes.push_back("searchmoves: no legal move named, every move is searched");
}

}  // namespace

GoRequest parseGoRequest(const std::vector<std::string>& tokens, board::Board& b) {
    GoRequest request;
    size_t i = 1;
    while (i < tokens.size()) {
        const std::string& key = tokens[i];
        if (key == "infinite") {
            request.infinite = true;
            ++i;
            continue;
        }
        if (key == "ponder") {
            request.ponder = true;
            ++i;
            continue;
        }
        if (key == "searchmoves") {
            ++i;
            readSearchMoves(tokens, i, b, request);
            continue;
        }
        int64_t* clockField = key == "wtime" ? &request.clock.wtime
                              : key == "btime" ? &request.clock.btime
                              : key == "winc"  ? &request.clock.winc
                              : key == "binc"  ? &request.clock.binc
                                               : nullptr;
        std::optional<int64_t> value = valueAfter(tokens, i);
        if (!value && isClockKey(key) && i + 1 < tokens.size() && !isGoKey(tokens[i + 1])) {
            value = wholeMilliseconds(tokens[i + 1]);
            // A clock that cannot be read counts as empty: the move is answered at once
            // rather than searched until a "stop" that may never come.
            if (!value) {
                request.notes.push_back(key + ": '" + tokens[i + 1] + "' is no number of milliseconds, read as 0");
                value = 0;
            }
        }
        // The keys without a value were taken above: any other key wants a number.
        if (!isGoKey(key) || !value) {
            // An unknown word, or a key without a number: the next token is read as a key.
            ++i;
            continue;
        }
        if (clockField != nullptr) {
            *clockField = *value;
            if (clockField == &request.clock.wtime || clockField == &request.clock.btime) request.clockGiven = true;
        } else if (key == "movestogo") {
            request.movesToGo = std::max<int64_t>(*value, 0);
        } else if (key == "movetime") {
            request.moveTime = std::max<int64_t>(*value, 0);
        } else if (key == "depth") {
            request.depth = static_cast<int>(std::clamp<int64_t>(*value, 1, search::MaxSearchDepth));
        } else if (key == "mate") {
            // Past the deepest search no mate can be proven anyway.
            request.mate = static_cast<int>(std::clamp<int64_t>(*value, 0, search::MaxSearchDepth));
        } else {
            request.nodes = std::max<int64_t>(*value, 0);
        }
        i += 2;
    }
    return request;
}

int rootMoveCount(const board::Board& b, const board::MoveList& searchMoves) {
    board::Move legal[search::MaxMultiPV];
    const int count = search::legalMoves(b, legal, search::MaxMultiPV);
    if (searchMoves.Index == 0) return count;
    int named = 0;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < searchMoves.Index; ++k) named += searchMoves.List[k].SameMove(legal[i]);
    return named > 0 ? named : count;
}

PlannedSearch planSearch(const GoRequest& request, board::Color toMove, int multiPV, int64_t now, int gamePly,
                         int64_t overhead) {
    PlannedSearch planned;
    std::optional<int64_t> budget;  // the hard limit, ms from now
    if (request.clockGiven) {
        const bool white = toMove == board::White;
        planned.timePlan = planMoveTime(white ? request.clock.wtime : request.clock.btime,
                                        white ? request.clock.winc : request.clock.binc, request.movesToGo, gamePly,
                                        overhead);
        budget = planned.timePlan.hard;
        planned.clockManaged = !request.moveTime;
    }
    if (request.moveTime) budget = budget ? std::min(*budget, *request.moveTime) : *request.moveTime;
    if (request.depth) planned.limits.maxDepth = *request.depth;
    planned.limits.nodes = request.nodes;
    planned.limits.mate = request.mate;
    planned.limits.wholeFirstDepth = true;
    planned.limits.multiPV = std::clamp(multiPV, 1, search::MaxMultiPV);
    planned.shownLines = planned.limits.multiPV;
    planned.limits.searchMoves = request.searchMoves;
    planned.ponder = request.ponder;
    planned.startedAt = now;
    if (budget) {
        if (request.ponder) planned.budgetAfterPonderhit = *budget;
        else planned.limits.stopTime = stopTimeAt(now, *budget);
    }
    // A "go" with nothing to end it searches until "stop", like "infinite".
    const bool limited = budget || request.depth || request.nodes > 0 || request.mate > 0;
    planned.holdBestmove = request.infinite || !limited;
    return planned;
}

void limitStrength(PlannedSearch& planned, const StrengthLevel& level) {
    planned.strength = level;
    applyStrength(level, planned.limits);
}

}  // namespace uci
