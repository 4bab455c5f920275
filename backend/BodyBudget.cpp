/*
 * Keeps one shared count of body bytes under a mutex. A condition variable wakes both waiting
 * acquirers and waitUntil observers on each change to the bytes in use or to the waiting count.
 */
#include "BodyBudget.h"

#include <algorithm>

namespace hvb {

bool BodyBudget::acquire(std::size_t bytes, std::chrono::milliseconds wait) {
  // A request larger than the whole budget could never fit, so it fails at once without waiting.
  if (bytes > m_capacity) return false;
  std::unique_lock lock(m_mutex);
  auto fits = [&] { return m_inUse + bytes <= m_capacity; };
  if (!fits()) {
    // The waiting count rises before the wait and falls after it, each time with a notify, so a
    // waitUntil on it sees both changes.
    ++m_waiting;
    m_changed.notify_all();
    const bool room = m_changed.wait_for(lock, wait, fits);
    --m_waiting;
    m_changed.notify_all();
    if (!room) return false;
  }
  m_inUse += bytes;
  m_peak = std::max(m_peak, m_inUse);
  m_changed.notify_all();
  return true;
}

void BodyBudget::release(std::size_t bytes) {
  {
    std::lock_guard lock(m_mutex);
    // Clamped, so releasing more than is in use leaves zero.
    m_inUse -= std::min(bytes, m_inUse);
  }
  m_changed.notify_all();
}

std::size_t BodyBudget::inUse() const {
  std::lock_guard lock(m_mutex);
  return m_inUse;
}

std::size_t BodyBudget::peak() const {
  std::lock_guard lock(m_mutex);
  return m_peak;
}

std::size_t BodyBudget::waiting() const {
  std::lock_guard lock(m_mutex);
  return m_waiting;
}

bool BodyBudget::waitUntil(const std::function<bool(std::size_t inUse, std::size_t waiting)>& condition,
                           std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, timeout, [&] { return condition(m_inUse, m_waiting); });
}

}  // namespace hvb
