// The network's training data: positions of Kestrum's own games, each with the game
// search's score and the game's result, in 32 bytes a position.
//
// A file is a 32-byte header (magic "KSTDAT01", then the seed, the node budget, the
// shard and the shard count that wrote it, and a checksum of the generator's other
// settings), then records of 32 bytes, little-endian:
//   uint64 occupied    the occupied squares (A1 = bit 0)
//   uint8  pieces[16]  a nibble per occupied square from A1 up, low nibble first:
//                      colour * 8 + piece (board::Pawn..board::King)
//   int16  score       the search's score, centipawns for the side to move
//   uint8  result      the game's result for White: 0 lost, 1 drawn, 2 won
//   uint8  black       1 when Black is to move
//   uint32 game        the game's number, the same for all of its positions
// The generator writes a game's positions together once the game is over, so a
// shard that was stopped ends with a whole game (or, killed at the worst moment,
// with part of one, which a resume plays again).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.h"

namespace netdata {

inline constexpr char fileMagic[8] = {'K', 'S', 'T', 'D', 'A', 'T', '0', '1'};
inline constexpr size_t headerBytes = 32;
inline constexpr size_t recordBytes = 32;

struct FileHeader {
    uint64_t seed = 0;
    uint32_t nodes = 0;
    uint32_t shard = 0;
    uint32_t shards = 1;
    uint32_t settings = 0;  // a checksum of the generator's other settings (0: none given)
};

struct Sample {
    uint64_t occupied = 0;
    uint8_t pieces[16] = {};
    int16_t score = 0;
    uint8_t result = 1;
    uint8_t black = 0;
    uint32_t game = 0;

    // The colour and piece on the k-th occupied square from A1 up.
    int nibble(int k) const { return (pieces[k / 2] >> (4 * (k % 2))) & 15; }
};

inline void put(uint8_t* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint64_t get(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t{p[i]} << (8 * i);
    return v;
}

// The sample of a position; false for one that does not fit (more than 32 pieces).
inline bool fromBoard(const board::Board& b, int score, int whiteResult, uint32_t game, Sample& s) {
    s = Sample{};
    s.occupied = b.occupied;
    if (board::PopCount(s.occupied) > 32) return false;
    int k = 0;
    for (board::Bitboard left = s.occupied; left; ++k) {
        const board::Square sq = board::PopLowestBit(left);
        const board::Color c = (b.GetAll(board::White) & board::SquareBit(sq)) ? board::White : board::Black;
        const int value = c * 8 + b.GetPiece(sq, c);
        s.pieces[k / 2] |= static_cast<uint8_t>(value << (4 * (k % 2)));
    }
    s.score = static_cast<int16_t>(score < -32767 ? -32767 : score > 32767 ? 32767 : score);
    s.result = static_cast<uint8_t>(whiteResult);
    s.black = b.WhiteToMove == board::Black;
    s.game = game;
    return true;
}

inline void encode(const Sample& s, uint8_t* out) {
    put(out, s.occupied, 8);
    std::memcpy(out + 8, s.pieces, 16);
    put(out + 24, static_cast<uint16_t>(s.score), 2);
    out[26] = s.result;
    out[27] = s.black;
    put(out + 28, s.game, 4);
}

// Reads a record; an empty string when it is a position, else what is wrong with it.
inline std::string decode(const uint8_t* in, Sample& s) {
    s.occupied = get(in, 8);
    std::memcpy(s.pieces, in + 8, 16);
    s.score = static_cast<int16_t>(get(in + 24, 2));
    s.result = in[26];
    s.black = in[27];
    s.game = static_cast<uint32_t>(get(in + 28, 4));
    const int count = board::PopCount(s.occupied);
    if (count > 32) return "more than 32 pieces";
    if (s.result > 2) return "a result other than 0, 1 or 2";
    if (s.black > 1) return "a side to move other than 0 or 1";
    int kings[2] = {0, 0};
    for (int k = 0; k < count; ++k) {
        const int v = s.nibble(k), piece = v & 7;
        if (piece < board::Pawn || piece > board::King) return "a square with no piece";
        if (piece == board::King) ++kings[v >> 3];
    }
    for (int k = count; k < 32; ++k)
        if (s.nibble(k) != 0) return "piece nibbles past the last occupied square";
    if (kings[0] != 1 || kings[1] != 1) return "not one king a side";
    return {};
}

inline void encodeHeader(const FileHeader& h, uint8_t* out) {
    std::memset(out, 0, headerBytes);
    std::memcpy(out, fileMagic, 8);
    put(out + 8, h.seed, 8);
    put(out + 16, h.nodes, 4);
    put(out + 20, h.shard, 4);
    put(out + 24, h.shards, 4);
    put(out + 28, h.settings, 4);
}

inline std::string decodeHeader(const uint8_t* in, FileHeader& h) {
    if (std::memcmp(in, fileMagic, 8) != 0) return "not a Kestrum data file (no KSTDAT01 magic)";
    h.seed = get(in + 8, 8);
    h.nodes = static_cast<uint32_t>(get(in + 16, 4));
    h.shard = static_cast<uint32_t>(get(in + 20, 4));
    h.shards = static_cast<uint32_t>(get(in + 24, 4));
    h.settings = static_cast<uint32_t>(get(in + 28, 4));
    if (h.shards == 0 || h.shard >= h.shards) return "a shard number out of range";
    return {};
}

// Appends samples to a file, whose header it writes when the file is new.
class Writer {
public:
    ~Writer() { close(); }
    // Opens path for appending after its first `keep` records (the rest is cut off);
    // keep < 0 starts the file afresh. Empty string on success.
    std::string open(const std::string& path, const FileHeader& h, long long keep) {
        close();
        if (keep < 0) {
            file_ = std::fopen(path.c_str(), "wb");
            if (!file_) return "cannot write " + path;
            uint8_t head[headerBytes];
            encodeHeader(h, head);
            if (std::fwrite(head, 1, headerBytes, file_) != headerBytes) return "cannot write " + path;
        } else {
            const auto end = static_cast<std::uintmax_t>(headerBytes + static_cast<size_t>(keep) * recordBytes);
            std::error_code error;
            std::filesystem::resize_file(path, end, error);
            if (error) return "cannot cut " + path + " back to its last whole game: " + error.message();
            file_ = std::fopen(path.c_str(), "ab");
            if (!file_) return "cannot open " + path;
        }
        return {};
    }
    bool write(const std::vector<Sample>& samples) {
        if (samples.empty()) return true;  // a game with no position kept
        std::vector<uint8_t> bytes(samples.size() * recordBytes);
        for (size_t i = 0; i < samples.size(); ++i) encode(samples[i], bytes.data() + i * recordBytes);
        return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() && std::fflush(file_) == 0;
    }
    void close() {
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }

private:
    std::FILE* file_ = nullptr;
};

// Reads a whole file: its header and every record. Empty string on success, else the
// reason it was refused (bad magic, a size that is not whole records, a bad record).
inline std::string readFile(const std::string& path, FileHeader& h, std::vector<Sample>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "cannot read " + path;
    uint8_t head[headerBytes];
    std::string error;
    if (std::fread(head, 1, headerBytes, f) != headerBytes) error = path + ": shorter than a header";
    else if (std::string e = decodeHeader(head, h); !e.empty()) error = path + ": " + e;
    std::vector<uint8_t> buffer(recordBytes * 65536);
    long long index = 0;
    while (error.empty()) {
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
        for (size_t i = 0; error.empty() && i < got / recordBytes; ++i, ++index) {
            Sample s;
            if (std::string e = decode(buffer.data() + i * recordBytes, s); !e.empty())
                error = path + ": record " + std::to_string(index) + ": " + e;
            else out.push_back(s);
        }
        if (error.empty() && got % recordBytes != 0) error = path + ": ends in the middle of a record";
        if (got < buffer.size()) break;
    }
    std::fclose(f);
    return error;
}

}  // namespace netdata
