// The network's data: the sample format's writer and reader, the generator's games
// (deterministic, resumable, filtered), and the trainer's network file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/board.h"
#include "datagen/sampleFile.h"
#include "trainer/network.h"
#include "evaluation/network/evaluate.h"
#include "evaluation/network/network.h"

namespace {

namespace fs = std::filesystem;

// The board a sample describes, without castling rights or en passant square.
board::Board boardOf(const netdata::Sample& s) {
    std::string rows[8];
    // The nibbles follow the occupied squares from the lowest bit up, so k advances once for each
    // bit cleared from left.
    int k = 0;
    char grid[64];
    std::fill(grid, grid + 64, '.');
    for (uint64_t left = s.occupied; left; left &= left - 1, ++k) {
        // Bit 3 is the colour and the low three bits are the piece type: 6 is a white king, 9
        // (binary 1001) a black pawn.
        const int v = s.nibble(k);
        grid[__builtin_ctzll(left)] = (v >> 3 ? "?pnbrqk" : "?PNBRQK")[v & 7];
    }
    std::string fen;
    // A FEN starts at rank 8 while grid starts at a1, so the ranks are walked downwards.
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char c = grid[rank * 8 + file];
            if (c == '.') {
                ++empty;
                continue;
            }
            // A run of empty squares becomes one digit in front of the piece that ends it, and the
            // count starts again.
            if (empty) fen += static_cast<char>('0' + empty), empty = 0;
            fen += c;
        }
        // The run that reaches the h-file has no piece after it to write it out: in "4k3" the 3
        // comes from here.
        if (empty) fen += static_cast<char>('0' + empty);
        if (rank) fen += '/';
    }
    fen += s.black ? " b - - 0 1" : " w - - 0 1";
    board::Board b{};
    // An ASSERT would not compile here, since it returns without a value and this function returns
    // a board.
    EXPECT_EQ(b.ParseFEN(fen), "") << fen;
    return b;
}

// A file that cannot be opened gives an empty vector, so callers check the size before they index
// into or compare the bytes.
std::vector<uint8_t> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the command through the shell and returns its output with stderr mixed in, since the tests
// look for error messages too. If the pipe cannot be opened, status keeps the value the caller
// gave it.
std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    // The output is read to its end before pclose, so a child that prints a lot neither blocks on
    // a full pipe nor loses its reader.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    const int code = ::pclose(pipe);
    // A child ended by a signal has no exit code; -1 cannot be confused with a real one, which
    // lies in 0..255.
    if (status) *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    return out;
}

// The process id keeps test runs at the same time apart. Asking for the same name again empties
// the folder, so each test uses names of its own.
fs::path scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("kestrum-netdata-" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(SampleFormat, RecordsKeepThePositionScoreResultAndGame) {
    // The cases cover both sides to move, all three results, a full and a nearly empty board,
    // scores at plus and minus 32767 and the largest 32-bit game number.
    const struct {
        const char* fen;
        int score, result;
        uint32_t game;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 17, 1, 0},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1", -32767, 0, 123456789},
        {"8/8/8/4k3/8/8/8/K7 w - - 0 1", 32767, 2, 0xFFFFFFFFu},
        {"7k/P7/8/8/8/8/8/K7 b - - 0 1", -5, 2, 7},
    };
    for (const auto& c : cases) {
        board::Board b{};
        ASSERT_EQ(b.ParseFEN(c.fen), "");
        netdata::Sample s;
        ASSERT_TRUE(netdata::fromBoard(b, c.score, c.result, c.game, s));
        uint8_t bytes[netdata::recordBytes];
        netdata::encode(s, bytes);
        netdata::Sample back;
        ASSERT_EQ(netdata::decode(bytes, back), "") << c.fen;
        EXPECT_EQ(back.score, c.score);
        EXPECT_EQ(back.result, c.result);
        EXPECT_EQ(back.game, c.game);
        // WhiteToMove holds a colour, not a truth value, so it is compared with board::Black.
        EXPECT_EQ(back.black, b.WhiteToMove == board::Black);
        // Comparing all twelve bitboards catches a piece that changed its type, colour or square.
        // Castling rights are not compared because a sample does not carry them.
        const board::Board again = boardOf(back);
        for (int color = 0; color < 2; ++color)
            for (int piece = board::Pawn; piece <= board::King; ++piece)
                EXPECT_EQ(again.Bitboards[color][piece], b.Bitboards[color][piece]) << c.fen;
    }
}

// Starts from one valid record and spoils a single byte per case, so the reason decode gives can
// only come from that byte.
TEST(SampleFormat, BadRecordsAreRefusedWithTheReason) {
    board::Board b{};
    ASSERT_EQ(b.ParseFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), "");
    netdata::Sample s;
    ASSERT_TRUE(netdata::fromBoard(b, 0, 1, 0, s));
    uint8_t good[netdata::recordBytes];
    netdata::encode(s, good);
    const struct {
        int offset;
        uint8_t keep, value;  // the byte becomes (byte & keep) | value
        const char* reason;
    } cases[] = {
        {26, 0, 3, "result"},              // a result past "won"
        {27, 0, 2, "side to move"},        // a side to move past Black
        {8, 0xF0, 0x06, "king"},           // a1's rook made a king: two white kings
        {8, 0xF0, 0x00, "no piece"},       // a1 emptied in the pieces but not in the occupancy
        {0, 0x00, 0x00, "past the last"},  // the occupancy loses a1..h1: nibbles left over
    };
    for (const auto& c : cases) {
        uint8_t bad[netdata::recordBytes];
        // A fresh copy each time keeps the damage of one case out of the next.
        std::copy(good, good + sizeof good, bad);
        // For the king case, byte 8 holds a1's rook (4) in the low half and b1's knight (2) in the
        // high half: 0x24 & 0xF0 | 0x06 gives 0x26, and b1 stays as it was.
        bad[c.offset] = static_cast<uint8_t>((bad[c.offset] & c.keep) | c.value);
        netdata::Sample back;
        const std::string error = netdata::decode(bad, back);
        EXPECT_NE(error.find(c.reason), std::string::npos) << "byte " << c.offset << ": " << error;
    }
}

TEST(SampleFormat, FilesRoundTripAndAResumeCutsBack) {
    const fs::path dir = scratch("format");
    const std::string path = (dir / "a.kdat").string();
    netdata::FileHeader h;
    // Four different values, so that two header fields stored in each other's place would show.
    h.seed = 99, h.nodes = 1234, h.shard = 2, h.shards = 3;
    board::Board b{};
    ASSERT_EQ(b.ParseFEN("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"), "");
    // The five samples get scores -20, -10, 0, 10, 20, results 0, 1, 2, 0, 1 and games 0, 0, 1, 1,
    // 2, so records that change places are noticed.
    std::vector<netdata::Sample> samples(5);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(netdata::fromBoard(b, i * 10 - 20, i % 3, static_cast<uint32_t>(i / 2), samples[i]));
    {
        netdata::Writer w;
        // With -1 the file is begun anew; a count from 0 up, as in the later opens, is the number
        // of records to keep. The block ends the writer's life before the file is read back.
        ASSERT_EQ(w.open(path, h, -1), "");
        ASSERT_TRUE(w.write(samples));
    }
    netdata::FileHeader read;
    std::vector<netdata::Sample> back;
    ASSERT_EQ(netdata::readFile(path, read, back), "");
    EXPECT_EQ(read.seed, 99u);
    EXPECT_EQ(read.nodes, 1234u);
    EXPECT_EQ(read.shard, 2u);
    EXPECT_EQ(read.shards, 3u);
    ASSERT_EQ(back.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(back[i].score, samples[i].score);
        EXPECT_EQ(back[i].game, samples[i].game);
        EXPECT_EQ(back[i].result, samples[i].result);
    }
    // A game that kept no position writes nothing.
    {
        netdata::Writer w;
        // All five records are kept, so after the empty write the file must have exactly its
        // former size.
        ASSERT_EQ(w.open(path, h, 5), "");
        EXPECT_TRUE(w.write({}));
    }
    EXPECT_EQ(fs::file_size(path), netdata::headerBytes + 5 * netdata::recordBytes);
    // Kept: the first two records; the rest is cut and new records follow them.
    {
        netdata::Writer w;
        ASSERT_EQ(w.open(path, h, 2), "");
        ASSERT_TRUE(w.write({samples[4]}));
    }
    // Emptied so that the count checked next comes from this read alone.
    back.clear();
    ASSERT_EQ(netdata::readFile(path, read, back), "");
    // Two kept and one added: the new record is at index 2, where the old third one was.
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[2].score, samples[4].score);

    // A cut record and a foreign file are refused, each with its reason.
    fs::resize_file(path, fs::file_size(path) - 5);
    back.clear();
    EXPECT_NE(netdata::readFile(path, read, back).find("middle of a record"), std::string::npos);
    EXPECT_EQ(back.size(), 2u);  // the whole records before the cut are read
    // The text begins with the network file's magic, a likely mix-up, and its length rules out a
    // refusal for being too short. The temporary stream closes at the end of the statement, so the
    // bytes are on disk before the next read.
    std::ofstream(dir / "b.kdat") << "KSTNET01 not data at all, but long enough for a header";
    EXPECT_NE(netdata::readFile((dir / "b.kdat").string(), read, back).find("magic"), std::string::npos);
    EXPECT_NE(netdata::readFile((dir / "missing.kdat").string(), read, back).find("cannot read"), std::string::npos);
}

#ifdef KESTRUM_DATAGEN
// A small run: two workers, a few hundred positions of games at 400 nodes a move.
std::string datagen(const fs::path& out, int positions, const std::string& more = "") {
    // The exit status is dropped here; callers judge the run by its output or its shards.
    return run(std::string(KESTRUM_DATAGEN) + " --out " + out.string() + " --processes 2 --nodes 400 --seed 5" +
               " --positions " + std::to_string(positions) + " --openings " + KESTRUM_TEST_DATA +
               "/../e2e/openings/balanced.epd " + more);
}

// One folder is filled in a single run to 600 positions, the other stopped at 250 and then resumed
// to 600. Equal bytes show that neither the stop nor the emptied shard leaves a trace.
TEST(Datagen, TheSameSeedAndBudgetWriteTheSameGamesAndAResumeContinuesThem) {
    const fs::path a = scratch("gen-a"), b = scratch("gen-b");
    datagen(a, 600);
    datagen(b, 250);
    // A shard cut off before its header counts as not begun.
    fs::resize_file(b / "shard-001.kdat", 0);
    // This one run has to do both: continue shard 0 after its last kept game and play shard 1 from
    // its beginning.
    const std::string resumed = datagen(b, 600);
    EXPECT_NE(resumed.find("done: "), std::string::npos) << resumed;
    for (const char* shard : {"shard-000.kdat", "shard-001.kdat"}) {
        const std::vector<uint8_t> first = bytesOf(a / shard), second = bytesOf(b / shard);
        // Each shard must hold more than its half of the 600 positions; without this, two missing
        // files would compare as equal.
        EXPECT_GT(first.size(), netdata::headerBytes + 300 * netdata::recordBytes) << shard;
        EXPECT_TRUE(first == second) << shard << ": a resumed run differs from a whole one";
    }
    // Other options for the same folder are refused, not mixed in.
    const std::string same =
        " --positions 700 --openings " + std::string(KESTRUM_TEST_DATA) + "/../e2e/openings/balanced.epd";
    // Each entry departs from the first run in one option: nodes, seed, number of processes, hash,
    // skipped plies or the openings file. All ask for 700 positions, more than the folder was
    // filled to, so there would be work to do if the run were not refused.
    for (const std::string& other :
         {" --processes 2 --nodes 401 --seed 5" + same, " --processes 2 --nodes 400 --seed 6" + same,
          " --processes 3 --nodes 400 --seed 5" + same, " --processes 2 --nodes 400 --seed 5 --hash 8" + same,
          " --processes 2 --nodes 400 --seed 5 --skip-plies 17" + same,
          std::string(" --processes 2 --nodes 400 --seed 5 --positions 700")}) {
        // Starts at 0 so that a command that never ran cannot pass for the expected 2.
        int status = 0;
        const std::string refused = run(std::string(KESTRUM_DATAGEN) + " --out " + b.string() + other, &status);
        EXPECT_EQ(status, 2) << other;
        EXPECT_NE(refused.find("resume it with the same options"), std::string::npos) << other << ": " << refused;
    }
    EXPECT_TRUE(bytesOf(a / "shard-000.kdat") == bytesOf(b / "shard-000.kdat")) << "a refused resume changed a shard";
    // Only the entry with three processes would have a third worker to write this shard.
    EXPECT_FALSE(fs::exists(b / "shard-002.kdat")) << "a refused resume started a worker";
}

TEST(Datagen, PositionsAreQuietUndecidedAndPastTheOpening) {
    const fs::path dir = scratch("gen-filter");
    datagen(dir, 500, "--skip-plies 20 --max-score 900");
    size_t count = 0;
    for (int shard = 0; shard < 2; ++shard) {
        netdata::FileHeader h;
        // Declared inside the loop, so the comparison with the previous sample never reaches into
        // the other shard.
        std::vector<netdata::Sample> samples;
        char name[32];
        std::snprintf(name, sizeof name, "shard-%03d.kdat", shard);
        ASSERT_EQ(netdata::readFile((dir / name).string(), h, samples), "");
        EXPECT_EQ(h.shard, static_cast<uint32_t>(shard));
        EXPECT_EQ(h.nodes, 400u);
        count += samples.size();
        for (size_t i = 0; i < samples.size(); ++i) {
            const netdata::Sample& s = samples[i];
            const board::Board b = boardOf(s);
            // KingSquare and IsUnderAttack both take the colour to move: its own king must not be
            // attacked.
            EXPECT_FALSE(b.IsUnderAttack(b.KingSquare(b.WhiteToMove), b.WhiteToMove)) << "in check";
            EXPECT_LE(std::abs(s.score), 900);
            // With two workers, shard 0 holds the even game numbers and shard 1 the odd ones.
            EXPECT_EQ(s.game % 2, static_cast<uint32_t>(shard)) << "worker K plays games K, K + N, ...";
            // A game's positions are together and share its result.
            if (i > 0) {
                // Numbers that never fall mean that a game's samples lie side by side, so
                // comparing neighbours is enough to show that the whole game has one result.
                EXPECT_GE(s.game, samples[i - 1].game);
                if (samples[i - 1].game == s.game) {
                    EXPECT_EQ(samples[i - 1].result, s.result);
                }
            }
        }
    }
    // The target counts both shards together and is a lower bound; a run may write more.
    EXPECT_GE(count, 500u);
}

// Reads only the first worker's shard; a failed read fails the test but still returns what was
// read, as a function with a result cannot use ASSERT.
std::vector<netdata::Sample> shard0(const fs::path& dir) {
    netdata::FileHeader h;
    std::vector<netdata::Sample> samples;
    EXPECT_EQ(netdata::readFile((dir / "shard-000.kdat").string(), h, samples), "");
    return samples;
}

TEST(Datagen, TheFiltersLeaveTheGamesAsTheyAreAndTheFirstPliesOut) {
    // The filters only choose what is written: the same games, and with more plies
    // skipped, each game's positions are the later part of what it had.
    const fs::path early = scratch("gen-early"), late = scratch("gen-late");
    // Both runs share the seed and node count set in datagen, so only the number of skipped plies
    // differs.
    datagen(early, 400, "--skip-plies 16");
    datagen(late, 400, "--skip-plies 40");
    const std::vector<netdata::Sample> a = shard0(early), b = shard0(late);
    // These two counters keep the test from passing with nothing compared.
    size_t fewer = 0, common = 0;
    for (size_t i = 0; i < b.size();) {
        // From i up to end lie the samples of one game in the late run.
        size_t end = i;
        while (end < b.size() && b[end].game == b[i].game) ++end;
        // Fewer positions per game make the late run play more games to reach 400, so a game may
        // be missing from the early run; then it is passed over.
        std::vector<size_t> inA;
        for (size_t k = 0; k < a.size(); ++k)
            if (a[k].game == b[i].game) inA.push_back(k);
        if (!inA.empty()) {
            ++common;
            const size_t n = end - i;
            ASSERT_GE(inA.size(), n) << "game " << b[i].game;
            fewer += inA.size() - n;
            for (size_t k = 0; k < n; ++k) {
                // The two lists are lined up at their ends: with 30 early and 20 late positions,
                // the late one at k = 0 is compared with the early one at index 10.
                const netdata::Sample &x = a[inA[inA.size() - n + k]], &y = b[i + k];
                EXPECT_EQ(x.occupied, y.occupied);
                EXPECT_EQ(x.score, y.score);
                EXPECT_EQ(x.result, y.result);
            }
        }
        i = end;
    }
    EXPECT_GE(common, 3u);
    // At least one position must have been left out, or the larger skip had no effect.
    EXPECT_GT(fewer, 0u);
}

TEST(Datagen, BadOptionsGetAMessage) {
    // Values out of range, an option without its value, a missing openings file and an unknown
    // option. Where --out is given, a missing folder cannot be the reason for the refusal.
    for (const char* options :
         {"--processes 0 --out x", "--nodes -5 --out x", "--skip-plies 100000 --out x", "--max-score 3 --out x",
          "--positions", "--out x --openings /no/such/file.epd", "--bogus 1"}) {
        int status = 0;
        std::string command = KESTRUM_DATAGEN;
        command += " ";
        command += options;
        const std::string out = run(command, &status);
        EXPECT_EQ(status, 2) << options << ": " << out;
        EXPECT_FALSE(out.empty()) << options;
    }
    // Starts at 1, so the 0 expected below has to come from the program.
    int status = 1;
    // rfind with position 0 looks only at the start of the text, so a result of 0 means that the
    // output begins with this line.
    EXPECT_EQ(run(std::string(KESTRUM_DATAGEN) + " --help", &status).rfind("usage: kestrum_datagen --out DIR", 0), 0u);
    EXPECT_EQ(status, 0);
}
#endif

#ifdef KESTRUM_TRAINER
// The trainer on the committed sample: the loss on the held-out games falls, the file
// is the format's, and the weights are the same for any thread count.
TEST(Trainer, FitsTheSampleAndWritesTheNetworkFile) {
    const fs::path dir = scratch("trainer");
    const std::string sample = std::string(KESTRUM_TEST_DATA) + "/network-sample.kdat";
    // Everything but the thread count and the output path is fixed, so a difference between two
    // runs' weights comes from the threads.
    const auto train = [&](int threads, const fs::path& out) {
        int status = 0;
        const std::string log =
            run(std::string(KESTRUM_TRAINER) + " --data " + sample + " --out " + out.string() +
                    " --epochs 4 --batch 512 --lr 0.002 --seed 3 --threads " + std::to_string(threads),
                &status);
        EXPECT_EQ(status, 0) << log;
        return log;
    };
    const std::string log = train(3, dir / "three.knet");
    // Epoch 0 is the loss before any training. The line of epoch 4 names the training loss first,
    // so its held-out loss is searched for from there on.
    const size_t first = log.find("epoch 0: held-out "), last = log.find("epoch 4: training ");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(last, std::string::npos) << log;
    const size_t lastHeld = log.find("held-out ", last);
    ASSERT_NE(lastHeld, std::string::npos) << log;
    // 18 and 9 are the lengths of the texts "epoch 0: held-out " and "held-out "; strtod stops at
    // the first character after the number.
    const double before = std::strtod(log.c_str() + first + 18, nullptr);
    const double after = std::strtod(log.c_str() + lastHeld + 9, nullptr);
    EXPECT_GT(before, 0.0) << log;
    // The loss must fall by more than a fifth, not merely by a rounding difference.
    EXPECT_LT(after, before * 0.8) << log;

    // The file read by the format's description alone, not by the trainer's code.
    const std::vector<uint8_t> file = bytesOf(dir / "three.knet");
    // Eight bytes of magic and four of header length have to be there before they are read.
    ASSERT_GT(file.size(), 12u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "KSTNET01");
    // The top byte is widened to unsigned before the shift, because 0x80 << 24 does not fit an
    // int; the lower three always do.
    const uint32_t n = file[8] | file[9] << 8 | file[10] << 16 | uint32_t{file[11]} << 24;
    // Checked before n is used, since the header's end iterator is computed from it.
    ASSERT_LE(n, file.size() - 12);
    const std::string header(file.begin() + 12, file.begin() + 12 + n);
    EXPECT_EQ(header.rfind("architecture: 768x2-256-1 crelu qa=255 qb=64 scale=400\n", 0), 0u) << header;
    EXPECT_NE(header.find("\ncommand: kestrum_trainer --data " + sample), std::string::npos) << header;
    const size_t data = header.find("\ndata: ");
    ASSERT_NE(data, std::string::npos) << header;
    // "\ndata: " has 7 characters and the checksum 16, so the count that follows starts at 7 + 16
    // = 23.
    const std::string checksum = header.substr(data + 7, 16);
    EXPECT_EQ(checksum.find_first_not_of("0123456789abcdef"), std::string::npos) << header;
    EXPECT_EQ(header.compare(data + 23, 7, " 10037\n"), 0) << header;
    EXPECT_NE(header.find("\nseed: 3\n"), std::string::npos);
    EXPECT_NE(header.find("\nepochs: 4\n"), std::string::npos);
    const size_t payloadAt = 12 + n;
    // 196608 + 256 + 512 values of two bytes and one of four: 394756 bytes, with nothing after
    // them.
    ASSERT_EQ(file.size() - payloadAt, size_t{768 * 256 + 256 + 512} * 2 + 4);
    uint64_t fnv = 0xcbf29ce484222325ULL;
    for (size_t i = payloadAt; i < file.size(); ++i) fnv = (fnv ^ file[i]) * 0x100000001b3ULL;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv));
    // The newlines on both sides pin the whole line, so a longer value containing these digits
    // would not match.
    EXPECT_NE(header.find(std::string("\npayload-checksum: ") + hex + "\n"), std::string::npos) << header;
    // The index counts 16-bit values from the start of the payload, not bytes. The cast brings the
    // sign back: FE FF reads as 0xFFFE and becomes -2.
    const auto i16 = [&](size_t index) {
        const size_t at = payloadAt + 2 * index;
        return static_cast<int16_t>(file[at] | file[at + 1] << 8);
    };
    const size_t biasAt = 768 * 256, outAt = biasAt + 256;
    const size_t end32 = file.size() - 4;
    const int32_t outBias = static_cast<int32_t>(file[end32] | file[end32 + 1] << 8 | file[end32 + 2] << 16 |
                                                 uint32_t{file[end32 + 3]} << 24);
    // The score by the format's formula, against the trainer's own integer inference.
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/5k2/8/3P4/8/8/1K6/8 b - - 0 1",
    };
    std::string printCommand = std::string(KESTRUM_TRAINER) + " --print " + (dir / "three.knet").string();
    // The quotes keep the shell from splitting a FEN at its spaces.
    for (const char* fen : fens) printCommand += std::string(" --fen '") + fen + "'";
    const std::string printed = run(printCommand);
    for (const char* fen : fens) {
        board::Board b{};
        ASSERT_EQ(b.ParseFEN(fen), "");
        int64_t out = outBias;
        for (int half = 0; half < 2; ++half) {
            // Half 0 is the view of the side to move and uses output weights 0..255; half 1 is the
            // opponent's view with 256..511.
            const int p = half == 0 ? b.WhiteToMove : b.WhiteToMove ^ 1;
            for (int j = 0; j < 256; ++j) {
                int acc = i16(biasAt + static_cast<size_t>(j));
                for (int c = 0; c < 2; ++c)
                    for (int t = board::Pawn; t <= board::King; ++t)
                        for (uint64_t bits = b.Bitboards[c][t]; bits; bits &= bits - 1) {
                            const int sq = __builtin_ctzll(bits);
                            // The viewer's own pieces take features 0..383, the other side's
                            // 384..767, 64 per piece type. For Black the square is flipped by
                            // rank: its pawn on e7 (52) becomes 52 ^ 56 = 12, the feature White
                            // has for its own pawn on e2. Seen by White, that black pawn is 384 +
                            // 52 = 436.
                            const int f = (c == p ? 0 : 384) + (t - 1) * 64 + (p == board::White ? sq : sq ^ 56);
                            // Each feature owns a row of 256 weights, one for each j.
                            acc += i16(static_cast<size_t>(f) * 256 + static_cast<size_t>(j));
                        }
                // The clamp is the crelu of the header, with qa as its upper end. The sum is kept
                // in 64 bits because 512 products of up to 255 * 32767 can pass the 32-bit range.
                out += int64_t{std::clamp(acc, 0, 255)} * i16(outAt + static_cast<size_t>(half * 256 + j));
            }
        }
        // Multiplying first keeps the precision: 40800 * 400 / 16320 is 1000, while dividing first
        // would give 2 * 400 = 800. The division rounds toward zero, which matters for negative
        // scores.
        const int64_t cp = out * 400 / (255 * 64);
        EXPECT_NE(printed.find("score " + std::to_string(cp) + ": " + fen), std::string::npos) << fen << "\n"
                                                                                               << printed;
    }

    // The engine loads the file and scores a middlegame as the format does (no rule
    // of the endgames applies to it, and its fifty-move clock is 0).
    std::string loadError;
    const auto engineNet = evaluation::network::loadFile((dir / "three.knet").string(), loadError);
    ASSERT_TRUE(engineNet) << loadError;
    {
        board::Board b{};
        ASSERT_EQ(b.ParseFEN(fens[2]), "");
        static evaluation::network::AccumulatorStack stack;
        stack.reset(engineNet.get(), b);
        const int score = evaluation::network::evaluate(stack, 0, b);
        // The score stands before its FEN on the printed line, so the FEN is found first and the
        // nearest "score " is searched for backwards from it.
        const size_t at = printed.find(std::string(": ") + fens[2]);
        ASSERT_NE(at, std::string::npos) << printed;
        const size_t from = printed.rfind("score ", at);
        ASSERT_NE(from, std::string::npos) << printed;
        EXPECT_EQ(score, std::atoi(printed.c_str() + from + 6)) << printed;
    }

    // One thread: the same weights (the command in the header differs).
    train(1, dir / "one.knet");
    const std::vector<uint8_t> one = bytesOf(dir / "one.knet");
    ASSERT_GE(one.size(), netfile::payloadBytes);
    // The weights end the file, so counting back from the end finds them whatever the length of
    // each header.
    EXPECT_TRUE(std::equal(one.end() - static_cast<long>(netfile::payloadBytes), one.end(),
                           file.end() - static_cast<long>(netfile::payloadBytes)));

    // Started from the file and not trained, the trainer writes its weights back.
    int status = 1;
    // No epoch is trained, so reading the integer weights and writing them out again must not
    // change a single one.
    const std::string again = run(std::string(KESTRUM_TRAINER) + " --data " + sample + " --epochs 0 --init " +
                                      (dir / "three.knet").string() + " --out " + (dir / "again.knet").string(),
                                  &status);
    EXPECT_EQ(status, 0) << again;
    const std::vector<uint8_t> back = bytesOf(dir / "again.knet");
    ASSERT_GE(back.size(), netfile::payloadBytes);
    EXPECT_TRUE(std::equal(back.end() - static_cast<long>(netfile::payloadBytes), back.end(),
                           file.end() - static_cast<long>(netfile::payloadBytes)));

    // A damaged file is refused with the reason.
    std::string parsedHeader;
    netfile::Quantised net;
    // The undamaged file has to parse first; only then do the refusals below come from the damage.
    EXPECT_EQ(netfile::parse(file, parsedHeader, net), "");
    std::vector<uint8_t> damaged = file;
    // 100 bytes before the end lies in the output weights. One flipped bit leaves the length
    // right, so only the checksum can notice it.
    damaged[damaged.size() - 100] ^= 1;
    EXPECT_NE(netfile::parse(damaged, parsedHeader, net).find("checksum"), std::string::npos);
    damaged = file;
    // One byte less must be reported as a wrong payload size, not as a bad checksum.
    damaged.pop_back();
    EXPECT_NE(netfile::parse(damaged, parsedHeader, net).find("payload of"), std::string::npos);
    damaged = file;
    // Character 30 of the header is the last letter of "crelu". The payload and its checksum still
    // agree, so the architecture itself has to be compared.
    damaged[12 + 30] = 'X';  // inside the architecture line
    EXPECT_NE(netfile::parse(damaged, parsedHeader, net).find("architecture"), std::string::npos);
}

// Several --data, folders and files mixed (the next network's games beside the last
// one's): each record read once, in the order given, split by its own file's seed as
// one file holding them all would be.
TEST(Trainer, SeveralDataArgumentsReadEveryRecordOnceInTheirOrder) {
    const fs::path dir = scratch("trainer-data");
    const std::string sample = std::string(KESTRUM_TEST_DATA) + "/network-sample.kdat";
    netdata::FileHeader h;
    std::vector<netdata::Sample> all;
    ASSERT_EQ(netdata::readFile(sample, h, all), "");
    ASSERT_GT(all.size(), 1000u);
    const auto half = static_cast<long>(all.size() / 2);
    fs::create_directories(dir / "first");
    {
        netdata::Writer w;
        // Both parts are given the sample's own header and so its seed, which makes the split of
        // their games the same as in the whole file.
        ASSERT_EQ(w.open((dir / "first" / "shard-000.kdat").string(), h, -1), "");
        ASSERT_TRUE(w.write({all.begin(), all.begin() + half}));
        ASSERT_EQ(w.open((dir / "second.kdat").string(), h, -1), "");
        ASSERT_TRUE(w.write({all.begin() + half, all.end()}));
    }
    // Trains nothing and returns the first line of the log, which tells what was read and how it
    // was split.
    const auto positionsLine = [&](const std::string& data, const std::string& out) {
        int status = 1;
        const std::string log =
            run(std::string(KESTRUM_TRAINER) + data + " --epochs 0 --out " + (dir / out).string(), &status);
        EXPECT_EQ(status, 0) << log;
        const std::string line = log.substr(0, log.find('\n'));
        // The time differs from run to run, so the line is cut at its last opening bracket before
        // it is compared.
        return line.substr(0, line.rfind(" ("));  // without the time it took
    };
    const std::string whole = positionsLine(" --data " + sample, "whole.knet");
    EXPECT_EQ(whole.rfind("positions: " + std::to_string(all.size()) + " read, ", 0), 0u) << whole;
    // Equal lines mean the same counts and the same data checksum, whether the records come from
    // one file or from a folder and a file.
    EXPECT_EQ(positionsLine(" --data " + (dir / "first").string() + " --data " + (dir / "second.kdat").string(),
                            "parts.knet"),
              whole);
    // The other order reads the same records and splits them alike; its checksum differs.
    const std::string swapped = positionsLine(
        " --data " + (dir / "second.kdat").string() + " --data " + (dir / "first").string(), "swapped.knet");
    // Only the part before the checksum has to agree here; the next check shows that the order of
    // the records does enter the checksum.
    EXPECT_EQ(swapped.substr(0, swapped.find(", data ")), whole.substr(0, whole.find(", data ")));
    EXPECT_NE(swapped, whole);
}
#endif

}  // namespace
