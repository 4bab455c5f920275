#include "app/RecordChunks.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace halvery {

// A chunk's header, then its records, each after a header naming its chunk (malloc's
// blocks are aligned to 16 here, and so then is every record).
struct RecordChunks::Chunk {
  // The records made in it and not yet freed, plus one while it is the current chunk.
  std::atomic<std::size_t> holders{1};
};

namespace {

constexpr std::size_t kAlign = 16;
constexpr std::size_t roundUp(std::size_t n) {
  return (n + kAlign - 1) & ~(kAlign - 1);
}
constexpr std::size_t kChunkHeader = roundUp(sizeof(void*));
constexpr std::size_t kRoomHeader = kAlign;  // the chunk's address, keeping the room aligned

std::atomic<std::size_t> heldChunks{0};

}  // namespace

RecordChunks::Chunk* RecordChunks::newChunk(std::size_t bytes) {
  void* memory = std::malloc(bytes);
  if (!memory) throw std::bad_alloc();
  heldChunks.fetch_add(1, std::memory_order_relaxed);
  return new (memory) Chunk;
}

RecordChunks::~RecordChunks() {
  letGoOfCurrent();
}

void RecordChunks::letGoOfCurrent() {
  if (m_current) letGo(m_current);
  m_current = nullptr;
}

void* RecordChunks::allocate(std::size_t bytes) {
  const std::size_t needed = kRoomHeader + roundUp(bytes);
  if (needed > kChunkBytes - kChunkHeader) {
    // Larger than a chunk: a chunk of its own.
    Chunk* const chunk = newChunk(kChunkHeader + needed);  // its one holder is this room
    char* const room = reinterpret_cast<char*>(chunk) + kChunkHeader;
    *reinterpret_cast<Chunk**>(room) = chunk;
    return room + kRoomHeader;
  }
  if (!m_current || m_used + needed > kChunkBytes) {
    letGoOfCurrent();
    m_current = newChunk(kChunkBytes);
    m_used = kChunkHeader;
  }
  char* const room = reinterpret_cast<char*>(m_current) + m_used;
  m_used += needed;
  m_current->holders.fetch_add(1, std::memory_order_relaxed);
  *reinterpret_cast<Chunk**>(room) = m_current;
  return room + kRoomHeader;
}

void RecordChunks::release(void* room) noexcept {
  if (room) letGo(*reinterpret_cast<Chunk**>(static_cast<char*>(room) - kRoomHeader));
}

void RecordChunks::letGo(Chunk* chunk) noexcept {
  if (chunk->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    chunk->~Chunk();
    std::free(chunk);
    heldChunks.fetch_sub(1, std::memory_order_relaxed);
  }
}

std::size_t RecordChunks::chunksHeld() noexcept {
  return heldChunks.load(std::memory_order_relaxed);
}

}  // namespace halvery
