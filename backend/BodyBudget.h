#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace hvb {

// The bytes of request bodies that all connections together may hold in memory. A request takes its
// share before its body is read and gives it back once it is answered; a request that finds no room waits
// for it, up to a bound, and is then turned away as busy. Password checks have their own gate (Auth.cpp).
class BodyBudget {
 public:
  explicit BodyBudget(std::size_t capacity) : m_capacity(capacity) {}
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // Takes `bytes`, waiting up to `wait` for room; false when none came in time, at once when `bytes` is
  // more than the whole budget.
  bool acquire(std::size_t bytes, std::chrono::milliseconds wait);
  void release(std::size_t bytes);

  std::size_t capacity() const { return m_capacity; }
  std::size_t inUse() const;
  std::size_t peak() const;
  // How many requests are waiting for room.
  std::size_t waiting() const;
  // Waits until `condition(inUse, waiting)` holds, at most `timeout`; whether it does.
  bool waitUntil(const std::function<bool(std::size_t inUse, std::size_t waiting)>& condition,
                 std::chrono::milliseconds timeout) const;

 private:
  const std::size_t m_capacity;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::size_t m_inUse = 0;
  std::size_t m_peak = 0;
  std::size_t m_waiting = 0;
};

}  // namespace hvb
