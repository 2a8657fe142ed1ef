// Every option that the standard dialect lists in its answer to uci is documented
// with its type, range and default in the manual page, the README's option table
// and --help, as the engine prints them.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "search/game/tunables.h"

namespace {

using uci_test::EngineProcess;
using Lines = std::vector<std::string>;

struct Option {
    std::string line;  // as the engine printed it
    std::string name;
    std::string type;
    std::string defaultValue;
    std::string min;
    std::string max;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The project's folder, from the test data folder beside the tests.
std::string projectFile(const std::string& relative) { return std::string(KESTRUM_TEST_DATA) + "/../../" + relative; }

bool hasLine(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        if (l == line) return true;
    }
    return false;
}

// The line of text that starts with prefix, if any.
std::optional<std::string> lineStartingWith(const std::string& text, const std::string& prefix) {
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        if (l.rfind(prefix, 0) == 0) return l;
    }
    return std::nullopt;
}

// Minus signs as the manual page writes them.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '-') out += '\\';
        out += c;
    }
    return out;
}

// text, matched literally in a regular expression.
std::string literal(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

std::vector<Option> standardOptions() {
    EngineProcess engine(KESTRUM_BINARY, "--standard-uci");
    engine.SendLine("uci");
    Lines answer = engine.ReadUntil([](const std::string& line) { return line == "uciok"; });
    EXPECT_FALSE(answer.empty());
    EXPECT_EQ(answer.empty() ? "" : answer.back(), "uciok");
    engine.SendLine("quit");
    EXPECT_TRUE(engine.WaitExit().has_value());

    // The types the documentation below knows how to write; any other fails here.
    const std::regex format(
        R"(option name (.+?) type (check|spin|button|string)(?: default (\S+))?(?: min (-?\d+) max (-?\d+))?)");
    std::vector<Option> options;
    for (const std::string& line : answer) {
        if (line.rfind("option ", 0) != 0) continue;
        std::smatch m;
        if (!std::regex_match(line, m, format)) {
            ADD_FAILURE() << "an option line this test cannot read (a new type?): " << line;
            continue;
        }
        Option option{line, m[1], m[2], m[3], m[4], m[5]};
        // A tuning build's search constants are the tuner's, described with it in the README.
        bool tunable = false;
        for (const search::game::Tunable& t : search::game::tunables()) tunable = tunable || option.name == t.name;
        if (tunable) continue;
        const bool wellFormed = option.type == "spin" ? !option.defaultValue.empty() && !option.min.empty()
                                : option.type == "check" || option.type == "string"
                                    ? !option.defaultValue.empty() && option.min.empty()
                                    : option.defaultValue.empty() && option.min.empty();
        EXPECT_TRUE(wellFormed) << "not a well-formed " << option.type << " option: " << line;
        options.push_back(option);
    }
    return options;
}

TEST(OptionsDocumented, ManualPageReadmeAndHelpDescribeEveryOptionOfTheUciAnswer) {
    const std::vector<Option> options = standardOptions();
    // The answer has always had these; an empty or cut answer must not pass.
    ASSERT_GE(options.size(), 7u);

    const std::string manual = readFile(projectFile("doc/kestrum.6.in"));
    const std::string readme = readFile(projectFile("README.md"));
    ASSERT_NE(manual.find(".SH OPTIONS"), std::string::npos) << "doc/kestrum.6.in not read";
    ASSERT_NE(readme.find("Options of `kestrum --standard-uci`"), std::string::npos) << "README.md not read";

    EngineProcess help(KESTRUM_BINARY, "--help");
    std::string helpText;
    for (std::string line : help.ReadUntil([](const std::string&) { return false; }, std::chrono::seconds(10))) {
        helpText += line + "\n";
    }
    ASSERT_NE(helpText.find("Usage:"), std::string::npos) << helpText;

    for (const Option& o : options) {
        SCOPED_TRACE(o.line);
        // The manual page: ".B Name \fR(spin, MIN to MAX[ unit], default D)".
        if (o.type == "spin") {
            const std::regex entry(literal(".B " + roff(o.name) + " \\fR(spin, " + roff(o.min) + " to " + roff(o.max)) +
                                   "( [A-Za-z]+)?" + literal(", default " + roff(o.defaultValue) + ")") + "\n");
            EXPECT_TRUE(std::regex_search(manual, entry)) << "doc/kestrum.6.in lacks its entry";
        } else if (o.type == "check" || o.type == "string") {
            EXPECT_TRUE(hasLine(manual, ".B " + roff(o.name) + " \\fR(" + o.type + ", default " + o.defaultValue + ")"))
                << "doc/kestrum.6.in lacks its entry";
        } else {
            EXPECT_TRUE(hasLine(manual, ".B " + roff(o.name) + " \\fR(button)")) << "doc/kestrum.6.in lacks its entry";
        }

        // The README's table: "| `Name` | spin MIN..MAX | D | ...".
        const std::string kind = o.type == "spin" ? "spin " + o.min + ".." + o.max : o.type;
        // A string's default is quoted as code: "<built-in>" would read as markup.
        const std::string shown = o.type == "string" ? "`" + o.defaultValue + "`" : o.defaultValue;
        const std::string row = "| `" + o.name + "` | " + kind + " | " + shown + (shown.empty() ? "| " : " | ");
        const std::optional<std::string> readmeRow = lineStartingWith(readme, row);
        EXPECT_TRUE(readmeRow && readmeRow->size() > row.size() + 2)
            << "README.md's option table lacks the row " << row;

        // --help: "  Name   what it takes ...", with the range of a spin.
        const std::optional<std::string> helpLine = lineStartingWith(helpText, "  " + o.name + "  ");
        EXPECT_TRUE(helpLine) << "--help does not list it:\n" << helpText;
        if (helpLine && o.type == "spin") {
            EXPECT_NE(helpLine->find(o.min + ".." + o.max), std::string::npos)
                << "--help gives another range: " << *helpLine;
        }
    }
}

}  // namespace
