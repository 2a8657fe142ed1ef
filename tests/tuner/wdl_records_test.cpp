// The tuner's fit of the win/draw/loss model on the generator's records: on games
// drawn from a known model it finds that model again, whichever side is to move.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "datagen/sampleFile.h"

#ifdef KESTRUM_TUNER
namespace {

namespace fs = std::filesystem;

// Runs a shell command and returns what it printed, with its exit code in *status. "2>&1" puts
// stderr into the same pipe, so error messages can be looked for in the result too. When popen
// fails *status is left as it was, so callers set it to -1 beforehand.
std::string run(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    // The byte count is passed to append because fread does not end the buffer with a null.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    // pclose waits for the command and gives a wait status, not an exit code. A command ended by a
    // signal has no exit code and becomes -1, which matches neither the 0 nor the 2 expected
    // below.
    const int code = ::pclose(pipe);
    *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    return out;
}

// A fresh, empty folder for one test. The process id in the path keeps test runs at the same time
// apart, and the removal clears what an earlier process with the same id left.
fs::path scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("kestrum-wdl-" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The two numbers of "NAME[2] = {x, y}" in a written model file.
std::vector<double> pairOf(const std::string& text, const std::string& name) {
    const size_t at = text.find(name + "[2] = {");
    if (at == std::string::npos) return {};
    // The 7 is the length of "[2] = {", so for "wdlA" parsing starts 11 characters after the
    // match, at the first number.
    const char* from = text.c_str() + at + name.size() + 7;
    char* end = nullptr;
    const double x = std::strtod(from, &end);
    // strtod leaves end at the first character it did not use. Without a comma right there the
    // text is no pair, and the empty result fails the callers' size check.
    if (*end != ',') return {};
    const double y = std::strtod(end + 1, nullptr);
    return {x, y};
}

// The two parameters of the win curve, each linear in t, the material divided by 78: a is the
// score at which a win has probability one half, b is how widely the curve is spread.
struct Model {
    double a0, a1, b0, b1;
    double a(double t) const { return a0 + a1 * t; }
    double b(double t) const { return b0 + b1 * t; }
};

TEST(WdlRecords, TheFitFindsTheModelTheGamesWereDrawnFrom) {
    // Material 78, 58, 18, 8: from the start position down to kings and pawns.
    const struct {
        const char* placement;
        int material;
    } positions[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 78},
        {"r1bqk2r/pppp1ppp/8/8/8/8/PPPP1PPP/R1BQK2R", 58},
        {"3qk3/8/8/8/8/8/8/3QK3", 18},
        {"4k3/pppp4/8/8/8/8/4PPPP/4K3", 8},
    };
    // At full material a is 200 - 150 = 50 and b is 60 + 80 = 140. At material 8, t is about
    // 0.103, which gives a near 184.6 and b near 68.2.
    const Model truth{200, -150, 60, 80};
    // The fixed seed repeats the same draws on every run of a build, so the tolerances at the end
    // do not meet new noise each time.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> uniform(0, 1);
    const fs::path dir = scratch("fit");
    long long held = 0, total = 0;
    // Two shards in one folder, as the generator writes them: the folder is read whole.
    for (uint32_t shard = 0; shard < 2; ++shard) {
        netdata::Writer writer;
        netdata::FileHeader header;
        header.shard = shard, header.shards = 2;
        ASSERT_EQ(writer.open((dir / ("shard-00" + std::to_string(shard) + ".kdat")).string(), header, -1), "");
        std::vector<netdata::Sample> samples;
        // Shard 0 gets the even game numbers and shard 1 the odd ones, so no number occurs in
        // both. That makes 2000 games of 30 positions, 60000 samples in all.
        for (uint32_t game = shard; game < 2000; game += 2) {
            for (int k = 0; k < 30; ++k) {
                const auto& p = positions[random() % 4];
                const bool black = random() % 2;
                board::Board b{};
                ASSERT_EQ(b.ParseFEN(std::string(p.placement) + (black ? " b - - 0 1" : " w - - 0 1")), "");
                // From -800 to 800, from the view of the side to move.
                const int score = static_cast<int>(random() % 1601) - 800;
                const double t = p.material / 78.0;
                // With material 78 and score 50 the exponent is 0, so win is 0.5. The loss is the
                // same curve at the negated score: 1 / (1 + exp(100 / 140)), about 0.33. The
                // remaining 0.17 or so is the draw. As a stays positive for these materials, win
                // and loss add up to less than 1.
                const double win = 1 / (1 + std::exp(-(score - truth.a(t)) / truth.b(t)));
                const double loss = 1 / (1 + std::exp(-(-score - truth.a(t)) / truth.b(t)));
                const double u = uniform(random);
                // One uniform number picks the result: the first stretch of length win gives 2,
                // the next of length loss gives 0, the rest is a draw, 1.
                const int moverResult = u < win ? 2 : u < win + loss ? 0 : 1;
                netdata::Sample s;
                // The score is passed from the mover's side but the result from White's, so with
                // Black to move 2 and 0 change places and a draw stays 1. Mixing up the two views
                // would spoil the fit for half of the samples.
                ASSERT_TRUE(netdata::fromBoard(b, score, black ? 2 - moverResult : moverResult, game, s));
                samples.push_back(s);
                ++total;
                // Counts the games whose number ends in 9: 200 games, 6000 positions, which leaves
                // 54000 to fit. These numbers are odd, so they all lie in shard 1.
                held += game % 10 == 9;
            }
        }
        ASSERT_TRUE(writer.write(samples));
    }
    const fs::path out = dir / "wdl.h";
    const std::string command =
        std::string(KESTRUM_TUNER) + " --records " + dir.string() + " --wdl-out " + out.string();
    int status = -1;
    const std::string log = run(command, &status);
    ASSERT_EQ(status, 0) << log;
    // Every tenth game held out, whole.
    EXPECT_NE(log.find("records: 2 files, " + std::to_string(total - held) + " positions fitted, " +
                       std::to_string(held) + " held out"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("compiled model: "), std::string::npos) << log;

    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    const std::string written = text.str();
    // The written file must repeat the command exactly as it was run, and name each shard it was
    // fitted on.
    EXPECT_NE(written.find("// Command: " + command + "\n"), std::string::npos) << written;
    EXPECT_NE(written.find("// Data: " + (dir / "shard-000.kdat").string() + ": "), std::string::npos) << written;
    EXPECT_NE(written.find("// Data: " + (dir / "shard-001.kdat").string() + ": "), std::string::npos) << written;
    const std::vector<double> a = pairOf(written, "wdlA"), b = pairOf(written, "wdlB");
    ASSERT_EQ(a.size(), 2u) << written;
    ASSERT_EQ(b.size(), 2u) << written;
    const Model fitted{a[0], a[1], b[0], b[1]};
    // Checked where the games are, at both ends of the material.
    for (double t : {8 / 78.0, 1.0}) {
        EXPECT_NEAR(fitted.a(t), truth.a(t), 8) << "a at material " << t * 78 << "\n" << written;
        EXPECT_NEAR(fitted.b(t), truth.b(t), 6) << "b at material " << t * 78 << "\n" << written;
    }
}

// Each case must end with exit code 2 and its own message. The code alone would not show that the
// tuner refused for the expected reason.
TEST(WdlRecords, BadRecordsAndMixedModesAreRefused) {
    const fs::path dir = scratch("refused");
    const std::string tuner = KESTRUM_TUNER;
    {
        // The inner block closes the stream at its end, so the text is on disk before the tuner
        // opens the file.
        std::ofstream bad(dir / "bad.kdat", std::ios::binary);
        bad << "not a data file at all, but long enough for a header";
    }
    // The folder has to exist: the case is about a folder with no records in it, not about a
    // missing path.
    fs::create_directories(dir / "empty");
    const struct {
        std::string arguments, message;
    } cases[] = {
        {"--records " + (dir / "bad.kdat").string(), "no KSTDAT01 magic"},
        {"--records " + (dir / "missing.kdat").string(), "cannot read"},
        {"--records " + (dir / "empty").string(), "no .kdat file in"},
        {"--records " + (dir / "bad.kdat").string() + " --data x.txt", "no --data or --out"},
        {"--records " + (dir / "bad.kdat").string() + " --out w.h", "no --data or --out"},
    };
    for (const auto& c : cases) {
        int status = -1;
        const std::string log = run(tuner + " " + c.arguments, &status);
        EXPECT_EQ(status, 2) << c.arguments << "\n" << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.arguments << "\n" << log;
    }
}

}  // namespace
#endif
