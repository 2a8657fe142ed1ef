#include "uci/standardGo.h"

#include <algorithm>
#include <limits>

#include "board/parsers.h"
#include "search/legal.h"
#include "search/limits.h"
#include "uci/analysis.h"
#include "uci/options.h"
#include "uci/timeManager.h"

namespace uci {

namespace {

// The number after tokens[i], if there is one; held at the 64-bit limits.
std::optional<int64_t> valueAfter(const std::vector<std::string>& tokens, size_t i) {
    if (i + 1 >= tokens.size()) return std::nullopt;
    return parseSaturated(tokens[i + 1]);
}

bool isClockKey(const std::string& key) { return key == "wtime" || key == "btime" || key == "winc" || key == "binc"; }

// A time with a fraction or an exponent ("100.5", "1e5"): its whole milliseconds,
// held at the 64-bit limits; none for anything that is no such number. Read in
// integers, not through strtod: the decimal value is cut exactly, and the web build
// need not carry the C library's floating-point reader.
std::optional<int64_t> wholeMilliseconds(const std::string& text) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++i;
    std::string digits;          // every digit written, the point taken out
    int64_t fractionDigits = 0;  // how many of them came after the point
    const size_t first = i;
    while (i < text.size() && isDigit(text[i])) digits += text[i++];
    if (i == first) return std::nullopt;  // no "inf", "nan", ".5" or bare sign
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && isDigit(text[i]); ++fractionDigits) digits += text[i++];
    int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const size_t exponentStart = i;
        // Past a million the answer is 0 or the limit either way.
        for (; i < text.size() && isDigit(text[i]); ++i)
            exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000);
        if (i == exponentStart) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;

    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    // The value is digits * 10^(exponent - fractionDigits); these many digits of it
    // stand before the point.
    const int64_t wholeDigits = static_cast<int64_t>(digits.size()) + exponent - fractionDigits;
    if (digits.empty() || wholeDigits <= 0) return 0;
    // Twenty digits are past the 64-bit limits already, whatever follows them.
    const size_t kept = static_cast<size_t>(std::min<int64_t>(wholeDigits, 20));
    std::string whole = digits.substr(0, kept);
    whole.resize(kept, '0');
    return parseSaturated((negative ? "-" : "") + whole);
}

bool isGoKey(const std::string& word) {
    static const char* const keys[] = {"searchmoves", "ponder", "wtime", "btime",    "winc",     "binc", "movestogo",
                                       "depth",       "nodes",  "mate",  "movetime", "infinite", "perft"};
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
        int64_t* clockField = key == "wtime"   ? &request.clock.wtime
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
        if (!isGoKey(key)) {
            request.passedOver = true;
            request.notes.push_back("go: unknown argument '" + key + "', skipped");
            ++i;
            continue;
        }
        if (!value) {
            request.passedOver = true;
            // A word that is no key is the number's place: it goes with its key.
            const bool wordAfter = i + 1 < tokens.size() && !isGoKey(tokens[i + 1]);
            request.notes.push_back("go: " + key + " needs a number" +
                                    (wordAfter ? ", not '" + tokens[i + 1] + "'" : std::string()) + ", skipped");
            i += wordAfter ? 2 : 1;
            continue;
        }
        if (key == "perft") {
            if (*value >= 1 && *value <= maxPerftDepth) {
                request.perft = static_cast<int>(*value);
            } else {
                request.passedOver = true;
                request.notes.push_back("go: perft takes a depth from 1 to " + std::to_string(maxPerftDepth) +
                                        ", not " + tokens[i + 1]);
            }
            i += 2;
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
        planned.timePlan =
            planMoveTime(white ? request.clock.wtime : request.clock.btime,
                         white ? request.clock.winc : request.clock.binc, request.movesToGo, gamePly, overhead);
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
