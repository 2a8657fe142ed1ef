#include "search/game/table.h"

#include <algorithm>
#include <memory>
#include <new>

#include "search/game/parameters.h"

namespace search::game {

namespace {

using Slot = TableSlot;

struct alignas(64) Bucket {
    Slot slots[4];
};

uint8_t generationOf(uint64_t data) { return static_cast<uint8_t>(data >> 58); }
int depthOf(uint64_t data) { return static_cast<uint8_t>(data >> 48); }
int boundOf(uint64_t data) { return static_cast<int>(data >> 56) & 3; }

std::unique_ptr<Bucket[]> buckets;
size_t bucketCount = 0;
int sizeMB = 0;
uint8_t generation = 0;  // 6 bits; changes only between searches

Bucket& bucketOf(uint64_t key) {
    // The high half of key * count: an index spread over any count, no modulo.
    return buckets[static_cast<size_t>((static_cast<unsigned __int128>(key) * bucketCount) >> 64)];
}

// How far back, in searches, an entry was written.
int ageOf(uint64_t data) { return (generation - generationOf(data)) & 63; }

}  // namespace

void setHashSize(int megabytes) {
    megabytes = std::clamp(megabytes, 1, maxHashMB);
    if (megabytes == sizeMB && buckets) return clearTable();
    buckets.reset();
    const size_t count = static_cast<size_t>(megabytes) * 1024 * 1024 / sizeof(Bucket);
    buckets.reset(new (std::nothrow) Bucket[count]);
    // Without the memory asked for, the smallest table still lets the search run.
    if (!buckets) {
        megabytes = 1;
        buckets.reset(new Bucket[1024 * 1024 / sizeof(Bucket)]);
    }
    bucketCount = static_cast<size_t>(megabytes) * 1024 * 1024 / sizeof(Bucket);
    sizeMB = megabytes;
    generation = 0;
}

int hashSizeMB() { return sizeMB; }

void clearTable() {
    if (!buckets) return setHashSize(defaultHashMB);
    for (size_t i = 0; i < bucketCount; ++i)
        for (Slot& s : buckets[i].slots) {
            s.check.store(0, std::memory_order_relaxed);
            s.data.store(0, std::memory_order_relaxed);
        }
    generation = 0;
}

void newSearchGeneration() {
    if (!buckets) setHashSize(defaultHashMB);
    generation = static_cast<uint8_t>((generation + 1) & 63);
}

bool readSlot(const TableSlot& s, uint64_t key, TableEntry& entry) {
    const uint64_t data = s.data.load(std::memory_order_relaxed);
    if ((s.check.load(std::memory_order_relaxed) ^ data) != key || data == 0) return false;
    entry.move = static_cast<uint16_t>(data);
    entry.score = static_cast<int16_t>(data >> 16);
    entry.eval = static_cast<int16_t>(data >> 32);
    entry.depth = static_cast<uint8_t>(depthOf(data));
    entry.bound = static_cast<uint8_t>(boundOf(data));
    return true;
}

bool probeTable(uint64_t key, TableEntry& entry) {
    for (const Slot& s : bucketOf(key).slots)
        if (readSlot(s, key, entry)) return true;
    return false;
}

void storeTable(uint64_t key, int score, int eval, int depth, int bound, board::Move move) {
    Bucket& bucket = bucketOf(key);
    Slot* target = nullptr;
    uint64_t old = 0;
    int worst = 1 << 30;
    for (Slot& s : bucket.slots) {
        const uint64_t data = s.data.load(std::memory_order_relaxed);
        if (data == 0 || (s.check.load(std::memory_order_relaxed) ^ data) == key) {
            target = &s;
            old = data;
            break;
        }
        // Otherwise the shallowest, an entry of an earlier search counted
        // replaceAgeWeight plies shallower for each search since.
        const int value = depthOf(data) - replaceAgeWeight * ageOf(data);
        if (value < worst) {
            worst = value;
            target = &s;
            old = data;
        }
    }
    const bool sameKey = old != 0 && (target->check.load(std::memory_order_relaxed) ^ old) == key;
    uint16_t packed = packMove(move);
    if (sameKey) {
        // A result of this search more than replaceDepthMargin plies shallower than
        // the entry it would replace leaves it, unless the new result is exact.
        if (bound != BoundExact && depth + replaceDepthMargin < depthOf(old) && ageOf(old) == 0) return;
        if (packed == 0) packed = static_cast<uint16_t>(old);
    }
    const uint64_t data = packTableData(packed, score, eval, std::clamp(depth, 0, 255), bound, generation);
    target->check.store(key ^ data, std::memory_order_relaxed);
    target->data.store(data, std::memory_order_relaxed);
}

int tableHashfull() {
    if (!buckets) return 0;
    int used = 0;
    const size_t sample = std::min<size_t>(250, bucketCount);
    for (size_t i = 0; i < sample; ++i)
        for (Slot& s : buckets[i].slots) {
            const uint64_t data = s.data.load(std::memory_order_relaxed);
            used += data != 0 && generationOf(data) == generation;
        }
    return static_cast<int>(used * 1000 / (sample * 4));
}

void prefetchTable(uint64_t key) { __builtin_prefetch(&bucketOf(key)); }

}  // namespace search::game
