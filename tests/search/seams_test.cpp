// The two searches meet only in shared headers. Following the includes within
// src/search and src/evaluation, no file of the game search or its evaluation
// reaches a file of the engine's own search or evaluation, none of the engine's
// reaches one of the game's, and a shared file reaches neither.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "evaluation/game/eval.h"
#include "evaluation/weights.h"
#include "search/mate.h"

namespace {

// Both evaluations stay clear of the scores that report mates.
static_assert(evaluation::maxStaticScore <= search::MateThreshold);
static_assert(evaluation::game::maxStaticScore <= search::MateThreshold);

enum class Side { Shared, Engine, Game };

// What both searches use; every other file of src/search outside game/ is the
// engine's own, and every file of src/evaluation outside game/ its evaluation.
const std::set<std::string> sharedFiles = {
    "search/benchPositions.h", "search/bound.h",  "search/legal.h",         "search/limits.h",
    "search/mate.h",           "search/output.h", "search/output.cpp",      "search/result.h",
    "search/stop.h",           "search/stop.cpp", "search/searchThreads.h", "search/searchThreads.cpp",
};

Side sideOf(const std::string& file) {
    if (sharedFiles.count(file) > 0) return Side::Shared;
    if (file.rfind("search/game/", 0) == 0 || file.rfind("evaluation/game/", 0) == 0) return Side::Game;
    return Side::Engine;
}

bool followed(const std::string& file) { return file.rfind("search/", 0) == 0 || file.rfind("evaluation/", 0) == 0; }

bool crosses(Side from, Side to) {
    return from == Side::Shared ? to != Side::Shared : to != Side::Shared && to != from;
}

// Each file (as included, from src/) and the files it includes that are followed.
using Includes = std::map<std::string, std::vector<std::string>>;

// The first file that reaches one of a side it must not, as "file -> ... -> reached";
// "" when there is none.
std::string firstCrossing(const Includes& includes) {
    for (const auto& [file, direct] : includes) {
        std::map<std::string, std::string> via;  // reached file -> the path to it
        std::vector<std::string> todo;
        for (const std::string& next : direct) {
            if (via.emplace(next, file + " -> " + next).second) todo.push_back(next);
        }
        while (!todo.empty()) {
            const std::string here = todo.back();
            todo.pop_back();
            if (crosses(sideOf(file), sideOf(here))) return via[here];
            const auto found = includes.find(here);
            if (found == includes.end()) continue;
            for (const std::string& next : found->second)
                if (via.emplace(next, via[here] + " -> " + next).second) todo.push_back(next);
        }
    }
    return "";
}

std::vector<std::string> includesOf(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> found;
    std::string line;
    const std::string directive = "#include \"";
    while (std::getline(in, line)) {
        if (line.rfind(directive, 0) != 0) continue;
        const size_t end = line.find('"', directive.size());
        if (end == std::string::npos) continue;
        const std::string file = line.substr(directive.size(), end - directive.size());
        if (followed(file)) found.push_back(file);
    }
    return found;
}

Includes sourceTree() {
    const std::filesystem::path src = std::filesystem::path(KESTRUM_TEST_DATA) / ".." / ".." / "src";
    Includes includes;
    for (const char* folder : {"search", "evaluation"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(src / folder)) {
            if (!entry.is_regular_file()) continue;
            const std::string extension = entry.path().extension().string();
            if (extension != ".h" && extension != ".cpp") continue;
            includes[std::filesystem::relative(entry.path(), src).generic_string()] = includesOf(entry.path());
        }
    return includes;
}

TEST(Seams, FindsEveryCrossing) {
    struct Case {
        const char* name;
        Includes includes;
        bool crossing;
    };
    const Case cases[] = {
        {"the game search through shared headers",
         {{"search/game/driver.cpp", {"search/legal.h", "search/stop.h"}}, {"search/stop.h", {}}},
         false},
        {"the game search includes the engine's", {{"search/game/driver.cpp", {"search/pvSearch.h"}}}, true},
        {"the game search reaches the engine's through a shared header",
         {{"search/game/driver.cpp", {"search/legal.h"}}, {"search/legal.h", {"search/search.h"}}},
         true},
        {"the engine's search includes the game's", {{"search/runSearch.cpp", {"search/game/search.h"}}}, true},
        {"the engine's search through shared headers", {{"search/runSearch.cpp", {"search/searchThreads.h"}}}, false},
        {"a shared file includes the engine's", {{"search/searchThreads.cpp", {"search/killerMoves.h"}}}, true},
        {"the game search includes the engine's evaluation",
         {{"search/game/node.cpp", {"evaluation/evaluate.h"}}},
         true},
        {"the game evaluation includes the engine's weights",
         {{"evaluation/game/terms.h", {"evaluation/game/pawns.h"}},
          {"evaluation/game/pawns.h", {"evaluation/weights.h"}}},
         true},
        {"each search with its own evaluation",
         {{"search/game/node.cpp", {"evaluation/game/eval.h"}}, {"search/quiesce.cpp", {"evaluation/evaluate.h"}}},
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(firstCrossing(c.includes) != "", c.crossing) << c.name;
}

TEST(Seams, NoSearchIncludesTheOther) {
    const Includes includes = sourceTree();
    // The tree was read: both searches are there, their includes with them.
    ASSERT_GT(includes.count("search/game/driver.cpp"), 0u);
    ASSERT_GT(includes.count("search/pvSearch.cpp"), 0u);
    ASSERT_GT(includes.count("evaluation/game/terms.h"), 0u);
    EXPECT_FALSE(includes.at("search/game/driver.cpp").empty());
    for (const std::string& file : sharedFiles) EXPECT_GT(includes.count(file), 0u) << file << " is gone";
    EXPECT_EQ(firstCrossing(includes), "");
}

}  // namespace
