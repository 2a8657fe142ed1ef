// Helpers shared by the search tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/init.h"
#include "board/parsers.h"
#include "search/search.h"

namespace searchtest {

// Every suite starts from empty tables, killers included.
class SearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board::InitBoard(); }
    void SetUp() override { search::clearSearchTables(); }
    void TearDown() override { search::clearSearchTables(); }
};

inline board::Board FromFEN(const std::string& fen) {
    board::Board b{};
    const std::string error = b.ParseFEN(fen);
    EXPECT_EQ(error, "") << fen;
    return b;
}

// The legal moves of b, worked out on a copy with its own empty stack.
inline std::vector<board::Move> LegalMoves(const board::Board& position) {
    board::Board b = position;
    b.unMakeInfoIndex = 0;
    board::MoveList moves;
    b.GeneratePseudoMoves(moves);
    std::vector<board::Move> legal;
    const board::Color color = b.WhiteToMove;
    for (int i = 0; i < moves.Index; ++i) {
        b.MakeMove(moves.List[i]);
        if (!b.IsUnderAttack(b.KingSquare(color), color)) legal.push_back(moves.List[i]);
        b.UnMakeMove(moves.List[i]);
    }
    return legal;
}

inline std::vector<std::string> LegalTexts(const board::Board& b) {
    std::vector<std::string> texts;
    for (board::Move m : LegalMoves(b)) texts.push_back(m.MoveToString());
    return texts;
}

inline bool IsLegalText(const board::Board& b, const std::string& text) {
    for (const std::string& t : LegalTexts(b))
        if (t == text) return true;
    return false;
}

// The move of b's generated list with the given text (0 if none).
inline board::Move Find(board::Board& b, const std::string& text) { return board::ParseMove(b, text); }

// Runs SearchWithStopTime with standard output sent to a file; returns its lines.
inline std::vector<std::string> CaptureSearch(board::Board& b, int64_t stopTime) {
    std::fflush(stdout);
    FILE* file = std::tmpfile();
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(file), STDOUT_FILENO);
    search::SearchWithStopTime(b, stopTime);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);

    std::rewind(file);
    std::vector<std::string> lines;
    std::string line;
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty()) lines.push_back(line + "<no line feed>");
    std::fclose(file);
    return lines;
}

// A sink for RunIterations that keeps the lines.
inline std::vector<std::string>& CapturedInfo() {
    static std::vector<std::string> lines;
    return lines;
}
inline void KeepLine(std::string_view line) { CapturedInfo().emplace_back(line); }

// The words of a line.
inline std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    for (auto& w : board::SplitFields(line)) words.push_back(w);
    return words;
}

// The value after a key word of an "info" line ("" if absent).
inline std::string InfoField(const std::string& line, const std::string& key) {
    const auto words = Words(line);
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == key) return words[i + 1];
    return "";
}

}  // namespace searchtest
