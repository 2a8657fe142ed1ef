// The program's name picks its dialect: started as kestrum-uci with no arguments it
// speaks standard UCI, for interfaces that take a program path alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_process.h"
#include "test_support.h"
#include "uci/dialect.h"

namespace {

namespace fs = std::filesystem;
using uci::Dialect;
using uci::NameRules;
using uci_test::EngineProcess;
using Lines = std::vector<std::string>;

TEST(ProgramName, DialectFromTheNameAlone) {
    struct Case {
        const char* name;
        NameRules rules;
        Dialect expected;
    };
    const Case cases[] = {
        {"kestrum-uci", NameRules::Posix, Dialect::Standard},
        {"/usr/games/kestrum-uci", NameRules::Posix, Dialect::Standard},
        {"./build/kestrum-uci", NameRules::Posix, Dialect::Standard},
        {"kestrum", NameRules::Posix, Dialect::Default},
        {"/usr/games/kestrum", NameRules::Posix, Dialect::Default},
        {"", NameRules::Posix, Dialect::Default},
        // A folder of that name is not the program's name.
        {"/opt/kestrum-uci/kestrum", NameRules::Posix, Dialect::Default},
        {"kestrum-uci/", NameRules::Posix, Dialect::Default},
        // Letter case, ".exe" and backslashes are Windows's, not Posix's.
        {"KESTRUM-UCI", NameRules::Posix, Dialect::Default},
        {"kestrum-uci.exe", NameRules::Posix, Dialect::Default},
        {"kestrum-uci2", NameRules::Posix, Dialect::Default},
        {"my-kestrum-uci", NameRules::Posix, Dialect::Default},
        {"C:\\Engines\\kestrum-uci.exe", NameRules::Windows, Dialect::Standard},
        {"C:\\Engines\\KESTRUM-UCI.EXE", NameRules::Windows, Dialect::Standard},
        {"D:/chess/Kestrum-Uci.Exe", NameRules::Windows, Dialect::Standard},
        {"kestrum-uci", NameRules::Windows, Dialect::Standard},
        {"C:\\Engines\\kestrum.exe", NameRules::Windows, Dialect::Default},
        {"C:\\kestrum-uci\\kestrum.exe", NameRules::Windows, Dialect::Default},
        {"kestrum-uci.exe.exe", NameRules::Windows, Dialect::Default},
        {"kestrum-uci.com", NameRules::Windows, Dialect::Default},
        {".exe", NameRules::Windows, Dialect::Default},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uci::dialectForProgramName(c.name, c.rules), c.expected)
            << c.name << (c.rules == NameRules::Windows ? " (Windows)" : " (Posix)");
    }
}

// The real binary over pipes, started under a given path.
class ProgramNameProcess : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) / ("kestrum-name-" + std::to_string(::getpid()) + "-" +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Everything the engine writes to its standard output for input, up to the end of it.
    static Lines answer(const fs::path& program, const char* argument, const std::string& input) {
        EngineProcess engine(program.c_str(), argument);
        engine.Send(input);
        engine.CloseInput();
        const auto status = engine.WaitExit();
        EXPECT_TRUE(status.has_value()) << program << " did not end at the end of its input";
        if (status) {
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << program;
        }
        return engine.RemainingLines();
    }

    fs::path folder;
};

TEST_F(ProgramNameProcess, KestrumUciSpeaksTheStandardDialect) {
    const std::string input = "uci\nfoo\nisready\n";
    // What the flag gives: the reference for the name.
    const Lines standard = answer(KESTRUM_BINARY, "--standard-uci", input);
    for (const char* line :
         {"option name Ponder type check default false", "option name MultiPV type spin default 1 min 1 max 256",
          "option name Threads type spin default 1 min 1 max 256",
          "option name Hash type spin default 16 min 1 max 1024", "option name Clear Hash type button",
          "info string Unknown command: foo", "readyok"}) {
        EXPECT_NE(std::find(standard.begin(), standard.end(), line), standard.end()) << line;
    }
    const Lines byDefault = {"id name Kestrum", "id author Orvantel", "uciok", "Unknown command: foo", "readyok"};

    const fs::path engine = fs::absolute(KESTRUM_BINARY);
    struct Case {
        const char* name;      // the file the engine is started as, in a folder of its own
        bool copy;             // a copy, as on Windows, rather than a link
        const char* argument;  // nullptr: none
        const Lines& expected;
    };
    const Case cases[] = {
        {"kestrum-uci", false, nullptr, standard},          {"kestrum-uci", true, nullptr, standard},
        {"kestrum-uci", false, "--standard-uci", standard}, {"kestrum", false, nullptr, byDefault},
        {"kestrum-uci.sh", false, nullptr, byDefault},
    };
    for (const Case& c : cases) {
        const fs::path dir = folder / std::to_string(&c - cases);
        fs::create_directories(dir);
        const fs::path program = dir / c.name;
        if (c.copy) fs::copy_file(engine, program);
        else fs::create_symlink(engine, program);
        EXPECT_EQ(answer(program, c.argument, input), c.expected)
            << c.name << (c.copy ? " (a copy)" : " (a link)") << (c.argument ? " " : "")
            << (c.argument ? c.argument : "");
    }

    // The build's own: kestrum-uci beside kestrum, and kestrum itself with no argument.
    EXPECT_EQ(answer(engine.parent_path() / "kestrum-uci", nullptr, input), standard);
    EXPECT_EQ(answer(engine, nullptr, input), byDefault);
}

// --help names every option that "uci" offers, so the two cannot drift apart.
TEST_F(ProgramNameProcess, HelpNamesEveryOption) {
    const Lines help = answer(KESTRUM_BINARY, "--help", "");
    const Lines offered = answer(KESTRUM_BINARY, "--standard-uci", "uci\n");
    int options = 0;
    for (const std::string& line : offered) {
        const size_t type = line.find(" type ");
        if (line.rfind("option name ", 0) != 0 || type == std::string::npos) continue;
        ++options;
        const std::string name = line.substr(12, type - 12);
        // A tuning build's search constants are the tuner's, described with it in the README.
        if (uci_test::IsTunableOption(name)) continue;
        const bool named = std::any_of(help.begin(), help.end(),
                                       [&](const std::string& h) { return h.rfind("  " + name + " ", 0) == 0; });
        EXPECT_TRUE(named) << name;
    }
    EXPECT_GE(options, 4);
}

}  // namespace
