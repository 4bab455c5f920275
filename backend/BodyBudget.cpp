#include "BodyBudget.h"

#include <algorithm>

namespace hvb {

bool BodyBudget::acquire(std::size_t bytes, std::chrono::milliseconds wait) {
  if (bytes > capacity_) return false;
  std::unique_lock lock(mutex_);
  auto fits = [&] { return inUse_ + bytes <= capacity_; };
  if (!fits()) {
    ++waiting_;
    changed_.notify_all();
    const bool room = changed_.wait_for(lock, wait, fits);
    --waiting_;
    changed_.notify_all();
    if (!room) return false;
  }
  inUse_ += bytes;
  peak_ = std::max(peak_, inUse_);
  changed_.notify_all();
  return true;
}

void BodyBudget::release(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    inUse_ -= std::min(bytes, inUse_);
  }
  changed_.notify_all();
}

std::size_t BodyBudget::inUse() const {
  std::lock_guard lock(mutex_);
  return inUse_;
}

std::size_t BodyBudget::peak() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

std::size_t BodyBudget::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

bool BodyBudget::waitUntil(const std::function<bool(std::size_t inUse, std::size_t waiting)>& condition,
                           std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return condition(inUse_, waiting_); });
}

}  // namespace hvb
