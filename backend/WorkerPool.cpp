#include "WorkerPool.h"

#include <system_error>

namespace hvb {

WorkerPool::WorkerPool(std::size_t maxThreads, std::chrono::milliseconds idleLife)
    : maxThreads_(maxThreads > 0 ? maxThreads : 1), idleLife_(idleLife) {}

WorkerPool::~WorkerPool() {
  shutdown();
}

void WorkerPool::enqueue(std::function<void()> task) {
  std::vector<std::thread> finished;
  std::function<void()> runHere;
  {
    std::lock_guard lock(mutex_);
    finished.swap(retired_);
    tasks_.push_back(std::move(task));
    // Each idle thread takes one task; a task beyond them gets a thread of its own.
    bool started = false;
    if (tasks_.size() > idle_ && threads_.size() < maxThreads_) {
      try {
        std::thread thread([this] { work(); });
        threads_.emplace(thread.get_id(), std::move(thread));
        started = true;
      } catch (const std::system_error&) {
        // The system has no thread to spare: the task waits for a busy thread, or with none at all it
        // runs on the caller's.
        if (threads_.empty()) {
          runHere = std::move(tasks_.back());
          tasks_.pop_back();
        }
      }
    }
    if (!started) wake_.notify_one();
  }
  for (auto& thread : finished) thread.join();
  if (runHere) runHere();
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    bool woken = wake_.wait_for(lock, idleLife_, [this] { return stopping_ || !tasks_.empty(); });
    --idle_;
    if (!woken) {
      // Idle for a whole life: leave, and let the next enqueue or the shutdown join this thread.
      auto self = threads_.find(std::this_thread::get_id());
      retired_.push_back(std::move(self->second));
      threads_.erase(self);
      return;
    }
    if (tasks_.empty()) return;  // stopping, and nothing is left to run
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // what the task holds is released outside the lock
    lock.lock();
  }
}

void WorkerPool::shutdown() {
  std::vector<std::thread> all;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty() && retired_.empty()) return;
    stopping_ = true;
    all.swap(retired_);
    for (auto& [id, thread] : threads_) all.push_back(std::move(thread));
    threads_.clear();
  }
  wake_.notify_all();
  for (auto& thread : all) thread.join();
}

std::size_t WorkerPool::threadCount() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

}  // namespace hvb
