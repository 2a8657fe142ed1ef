/*
 * Keeps the engine's option values, announces the options as UCI lines and applies "setoption"
 * commands to them. A command is split into a name and a value; the name is matched in lower case,
 * and the value is checked before it is stored, so a refused one leaves the old setting in place.
 * Most settings live in one EngineOptions object that other code reads through engineOptions, but
 * the evaluation network and the search constants are held by their own modules. That is why
 * resetOptions has to restore three places.
 */
#include "uci/options.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "evaluation/network/current.h"
#include "platform/platform.h"
#include "search/game/tunables.h"
#include "search/limits.h"
#include "search/searchThreads.h"
#include "uci/dialect.h"
#include "uci/go.h"

namespace uci {

namespace {

EngineOptions options;

// Gives the form in which option names and true/false values are compared. The lambda takes
// unsigned char because std::tolower is undefined for negative values, which a plain char can hold
// for bytes outside ASCII.
std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The words from first up to (not including) the word stop, joined by single spaces.
std::string joinUntil(const std::vector<std::string>& tokens, size_t first, std::string_view stop) {
    std::string text;
    for (size_t i = first; i < tokens.size() && tokens[i] != stop; ++i) {
        if (!text.empty()) text += ' ';
        text += tokens[i];
    }
    return text;
}

// A spin option's value read from text: none, with a message, for no number; held
// within min..max, and said so, for a number outside.
std::optional<int64_t> spinValue(std::string_view name, const std::string& text, int64_t min, int64_t max) {
    // Saturated reading keeps a huge number a number: 99999999999999999999 becomes the 64-bit
    // maximum and is then clamped to max, where parseNumber would have it refused as no number at
    // all.
    const std::optional<int64_t> value = parseSaturated(text);
    const std::string range = std::to_string(min) + ".." + std::to_string(max);
    if (!value) {
        reportMessage(std::string(name) + " takes a number from " + std::to_string(min) + " to " + std::to_string(max) +
                      ", not '" + text + "'");
        return std::nullopt;
    }
    const int64_t set = std::clamp(*value, min, max);
    // The message quotes the text as typed, since value may already have been saturated and differ
    // from it.
    if (set != *value)
        reportMessage(std::string(name) + " " + text + " is out of range " + range + ": set to " + std::to_string(set));
    return set;
}

// Reads true or false in either letter case. Other text is reported and gives none, which callers
// take as "keep the present setting"; they must test the optional itself, because a stored false
// is a valid answer.
std::optional<bool> checkValue(std::string_view name, const std::string& text) {
    const std::string v = lowered(text);
    if (v == "true" || v == "false") return v == "true";
    reportMessage(std::string(name) + " takes true or false, not '" + text + "'");
    return std::nullopt;
}

// Where no thread can be started (the web build) one is offered: a count it cannot
// honour is refused aloud rather than taken in silence.
int64_t maxThreads() { return platform::canStartThreads() ? search::MaxSearchThreads : 1; }

// A tuning build's search constant by its lowered name, if key is one.
const search::game::Tunable* tunableNamed(const std::string& key) {
    // t has to stay a reference: its address is returned, and the address of a loop copy would be
    // dangling by then.
    for (const search::game::Tunable& t : search::game::tunables())
        if (lowered(t.name) == key) return &t;
    return nullptr;
}

}  // namespace

// The reference is to the live object, so a later setOption or resetOptions shows through it; a
// caller that needs stable values must copy them.
const EngineOptions& engineOptions() { return options; }

// Assigning a fresh EngineOptions also drops a pending clearHash request. The network and the
// search constants lie outside that object and are reset by their own calls.
void resetOptions() {
    options = EngineOptions{};
    evaluation::network::choose(evaluation::network::BuiltInName);
    search::game::resetTunables();
}

// clearHash is a request that stays set until it is acknowledged here, so several "Clear Hash"
// commands before that count as one.
void acknowledgeClearHash() { options.clearHash = false; }

// The limits printed here come from the same constants that setOption clamps to. A limit changed
// in only one of the two places would make the engine announce a range it does not keep.
std::vector<std::string> optionLines() {
    std::vector<std::string> lines{
        "option name Ponder type check default false",
        "option name MultiPV type spin default 1 min 1 max " + std::to_string(search::MaxMultiPV),
        "option name Threads type spin default 1 min 1 max " + std::to_string(maxThreads()),
        "option name Hash type spin default " + std::to_string(search::game::defaultHashMB) + " min 1 max " +
            std::to_string(search::game::maxHashMB),
        "option name Clear Hash type button",
        "option name Move Overhead type spin default " + std::to_string(defaultMoveOverhead) + " min 0 max " +
            std::to_string(maxMoveOverhead),
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Elo type spin default " + std::to_string(fullStrengthElo) + " min " +
            std::to_string(minStrengthElo) + " max " + std::to_string(fullStrengthElo),
        "option name UCI_Chess960 type check default false",
        "option name UCI_ShowWDL type check default false",
        std::string("option name EvalFile type string default ") + evaluation::network::BuiltInName,
    };
    // Search constants are listed after the fixed options and announced under their own spelling;
    // tunableNamed lowers that name when it looks one up.
    for (const search::game::Tunable& t : search::game::tunables())
        lines.push_back(std::string("option name ") + t.name + " type spin default " + std::to_string(t.defaultValue) +
                        " min " + std::to_string(t.min) + " max " + std::to_string(t.max));
    return lines;
}

// Applies one "setoption" line. For "setoption name Move Overhead value 100", first is 2, the
// words up to "value" join to "Move Overhead", the key is "move overhead" and the value text is
// "100". Unknown names and bad values are answered with a message and change nothing.
void setOption(const std::vector<std::string>& tokens) {
    const auto nameAt = std::find(tokens.begin(), tokens.end(), "name");
    if (nameAt == tokens.end()) {
        reportMessage("setoption without a name");
        return;
    }
    const size_t first = static_cast<size_t>(nameAt - tokens.begin()) + 1;
    const std::string name = joinUntil(tokens, first, "value");
    // The search starts after "name", so a "value" word in front of it is ignored. If "name" is
    // the last token, first equals the token count and the range is empty but still valid.
    const auto valueAt = std::find(tokens.begin() + first, tokens.end(), "value");
    const std::string value =
        valueAt == tokens.end() ? "" : joinUntil(tokens, static_cast<size_t>(valueAt - tokens.begin()) + 1, "");
    const std::string key = lowered(name);

    // The key is already in lower case, so the literals in this chain must be too, or their branch
    // could not be reached.
    if (key == "ponder") {
        if (const auto set = checkValue("Ponder", value)) options.ponder = *set;
    } else if (key == "uci_limitstrength") {
        if (const auto set = checkValue("UCI_LimitStrength", value)) options.limitStrength = *set;
    } else if (key == "uci_elo") {
        // spinValue has clamped the number to the option's range, so the narrowing to int below
        // loses nothing.
        if (const auto set = spinValue("UCI_Elo", value, minStrengthElo, fullStrengthElo))
            options.uciElo = static_cast<int>(*set);
    } else if (key == "uci_chess960") {
        if (const auto set = checkValue("UCI_Chess960", value)) options.chess960 = *set;
    } else if (key == "uci_showwdl") {
        if (const auto set = checkValue("UCI_ShowWDL", value)) options.showWdl = *set;
    } else if (key == "multipv") {
        if (const auto set = spinValue("MultiPV", value, 1, search::MaxMultiPV))
            options.multiPV = static_cast<int>(*set);
    } else if (key == "threads") {
        // The upper bound depends on the platform: where threads cannot be started, "Threads value
        // 4" is reported as out of range and set to 1.
        if (const auto set = spinValue("Threads", value, 1, maxThreads())) options.threads = static_cast<int>(*set);
    } else if (key == "hash") {
        if (const auto set = spinValue("Hash", value, 1, search::game::maxHashMB))
            options.hashMB = static_cast<int>(*set);
    } else if (key == "evalfile") {
        // Loaded here, so that a bad file is reported at once; in use from the next "go".
        const std::string error = evaluation::network::choose(value);
        // choose answers with an error text, empty on success; either way the message names the
        // choice now in force.
        if (error.empty()) reportMessage("EvalFile: " + evaluation::network::describeChoice());
        else reportMessage("EvalFile: " + error + "; keeping " + evaluation::network::describeChoice());
    } else if (key == "clear hash") {
        // A button carries no value, so one sent along is not looked at; the command only records
        // the request.
        options.clearHash = true;
    } else if (key == "move overhead") {
        if (const auto set = spinValue("Move Overhead", value, 0, maxMoveOverhead)) options.moveOverhead = *set;
    } else if (const search::game::Tunable* t = tunableNamed(key)) {
        // The number is written through the tunable's pointer straight into the variable it
        // describes, not into options.
        if (const auto set = spinValue(t->name, value, t->min, t->max)) *t->value = static_cast<int>(*set);
    } else {
        // Interfaces send options of other engines unasked: accepted, and said so.
        reportMessage("No such option: " + name);
    }
}

}  // namespace uci
