/*
 * Turns the tokens of a "go" line into an absolute stop time and starts the search with it. The
 * clock values become a budget for the side to move, capped by its remaining time, and the present
 * time is added last. Sums saturate, so absurd clocks end at a 64-bit limit instead of undefined
 * overflow. The functions before HandleGo depend on their arguments alone; HandleGo reads the
 * shared board, so it first waits for a running search.
 */
#include "uci/go.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "search/stop.h"
#include "uci/uci.h"
#include "uci/worker.h"

namespace uci {

namespace {

constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();

}  // namespace

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum;
    // A signed sum overflows only when both terms have the same sign, so the sign of b alone picks
    // the limit.
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? int64Max : int64Min;
    return sum;
}

int64_t parseTime(std::string_view timeStr) { return parseNumber(timeStr).value_or(0); }

std::optional<int64_t> parseNumber(std::string_view text) {
    std::string_view digits = text;
    // from_chars takes a minus sign but no plus sign; one sign at most, then a digit.
    const bool plus = !digits.empty() && digits[0] == '+';
    if (plus) digits.remove_prefix(1);
    // A minus counts only when no plus was removed, so "+-5" fails at the digit test below instead
    // of reaching from_chars as -5.
    const size_t firstDigit = !plus && !digits.empty() && digits[0] == '-' ? 1 : 0;
    if (digits.size() <= firstDigit || digits[firstDigit] < '0' || digits[firstDigit] > '9') return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
    // Trailing text leaves end short of the last character, so "12x" is refused; a number past 64
    // bits sets error.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::optional<int64_t> parseSaturated(std::string_view text) {
    if (const std::optional<int64_t> value = parseNumber(text)) return value;
    // parseNumber said no: a well-formed number can only have been out of range.
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    return negative ? int64Min : int64Max;
}

GoClock parseGoClock(const std::vector<std::string>& tokens) {
    GoClock clock;
    // Stopping one token short keeps tokens[i + 1] valid; a key repeated later in the line
    // overwrites the earlier value.
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const std::string& key = tokens[i];
        int64_t* target = key == "wtime"   ? &clock.wtime
                          : key == "btime" ? &clock.btime
                          : key == "winc"  ? &clock.winc
                          : key == "binc"  ? &clock.binc
                                           : nullptr;
        if (target != nullptr) *target = parseTime(tokens[i + 1]);
    }
    return clock;
}

int64_t specifiedBudget(const GoClock& clock, board::Color toMove) {
    return toMove == board::White ? saturatingAdd(clock.winc, clock.wtime / 60)
                                  : saturatingAdd(clock.binc, clock.btime / 60);
}

int64_t budgetCap(int64_t time) { return time > clockSafetyMargin ? time - clockSafetyMargin : 0; }

int64_t timeBudget(const GoClock& clock, board::Color toMove) {
    const int64_t time = toMove == board::White ? clock.wtime : clock.btime;
    // With 600 ms left and an increment of 1000, the specified 1010 is cut to 600 - 150 = 450.
    return std::min(specifiedBudget(clock, toMove), budgetCap(time));
}

int64_t stopTimeAt(int64_t now, int64_t budget) { return std::max<int64_t>(0, saturatingAdd(now, budget)); }

std::optional<int64_t> searchStopTime(const std::vector<std::string>& tokens, board::Color toMove, int64_t now) {
    const GoClock clock = parseGoClock(tokens);
    // A single clock at 0 still starts a search: with White to move, wtime 0 and no increment, the
    // budget is 0 and the stop time is now.
    if (clock.wtime == 0 && clock.btime == 0) return std::nullopt;
    return stopTimeAt(now, timeBudget(clock, toMove));
}

void HandleGo(const std::vector<std::string>& tokens) {
    waitForSearch();
    // The side to move is read here, before the worker starts moving pieces on the board.
    const std::optional<int64_t> stop = searchStopTime(tokens, boardUCI.WhiteToMove, search::nowMillis());
    if (stop) startTimedSearch(*stop);
}

}  // namespace uci
