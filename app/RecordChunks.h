#pragma once
// Room for the records of one reply, made in 64 KB chunks instead of one heap
// block each. Making a record is then a pointer bump, freeing thousands of them
// walks none of the allocator's lists, and a reply's records lie side by side,
// in the order the passes over them read them.
//
// A chunk goes back to the heap when the last record made in it is gone, so a
// record kept beyond its reply keeps its own chunk alive, not the reply's.
// Records are made on one thread; they may be freed on any.

#include <cstddef>
#include <memory>
#include <utility>

namespace halvery {

class RecordChunks {
 public:
  static constexpr std::size_t kChunkBytes = 64 * 1024;

  RecordChunks() = default;
  ~RecordChunks();
  RecordChunks(const RecordChunks&) = delete;
  RecordChunks& operator=(const RecordChunks&) = delete;

  // `bytes` of room aligned to 16, for as long as the caller holds it.
  void* allocate(std::size_t bytes);
  // Gives back room `allocate` returned, of any RecordChunks, gone or not.
  static void release(void* room) noexcept;
  // Chunks of every RecordChunks not yet given back to the heap.
  static std::size_t chunksHeld() noexcept;

  // A shared record made here: std::allocate_shared(chunks.allocator<T>(), ...).
  template <typename T>
  struct Allocator {
    using value_type = T;
    RecordChunks* chunks;  // only for making: copies kept in a record's control block free through release()

    explicit Allocator(RecordChunks* c) : chunks(c) {}
    template <typename U>
    Allocator(const Allocator<U>& other) : chunks(other.chunks) {}
    T* allocate(std::size_t n) {
      static_assert(alignof(T) <= 16, "room is aligned to 16");
      return static_cast<T*>(chunks->allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { release(p); }
    template <typename U>
    bool operator==(const Allocator<U>& other) const {
      return chunks == other.chunks;
    }
  };
  template <typename T>
  Allocator<T> allocator() {
    return Allocator<T>(this);
  }

 private:
  struct Chunk;
  static Chunk* newChunk(std::size_t bytes);
  static void letGo(Chunk* chunk) noexcept;
  void letGoOfCurrent();

  Chunk* m_current = nullptr;
  std::size_t m_used = 0;
};

template <typename T, typename... Args>
std::shared_ptr<T> makeShared(RecordChunks& chunks, Args&&... args) {
  return std::allocate_shared<T>(chunks.allocator<T>(), std::forward<Args>(args)...);
}

}  // namespace halvery
