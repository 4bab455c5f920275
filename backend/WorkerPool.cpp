#include "WorkerPool.h"

#include <system_error>

namespace hvb {

WorkerPool::WorkerPool(std::size_t maxThreads, std::chrono::milliseconds idleLife)
    : m_maxThreads(maxThreads > 0 ? maxThreads : 1), m_idleLife(idleLife) {}

WorkerPool::~WorkerPool() {
  shutdown();
}

void WorkerPool::enqueue(std::function<void()> task) {
  std::vector<std::thread> finished;
  std::function<void()> runHere;
  {
    std::lock_guard lock(m_mutex);
    finished.swap(m_retired);
    m_tasks.push_back(std::move(task));
    // Each idle thread takes one task; a task beyond them gets a thread of its own.
    bool started = false;
    if (m_tasks.size() > m_idle && m_threads.size() < m_maxThreads) {
      try {
        std::thread thread([this] { work(); });
        m_threads.emplace(thread.get_id(), std::move(thread));
        started = true;
      } catch (const std::system_error&) {
        // The system has no thread to spare: the task waits for a busy thread, or with none at all it
        // runs on the caller's.
        if (m_threads.empty()) {
          runHere = std::move(m_tasks.back());
          m_tasks.pop_back();
        }
      }
    }
    if (!started) m_wake.notify_one();
  }
  for (auto& thread : finished) thread.join();
  if (runHere) runHere();
}

void WorkerPool::work() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    ++m_idle;
    bool woken = m_wake.wait_for(lock, m_idleLife, [this] { return m_stopping || !m_tasks.empty(); });
    --m_idle;
    if (!woken) {
      // Idle for a whole life: leave, and let the next enqueue or the shutdown join this thread.
      auto self = m_threads.find(std::this_thread::get_id());
      m_retired.push_back(std::move(self->second));
      m_threads.erase(self);
      return;
    }
    if (m_tasks.empty()) return;  // stopping, and nothing is left to run
    std::function<void()> task = std::move(m_tasks.front());
    m_tasks.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // what the task holds is released outside the lock
    lock.lock();
  }
}

void WorkerPool::shutdown() {
  std::vector<std::thread> all;
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping && m_threads.empty() && m_retired.empty()) return;
    m_stopping = true;
    all.swap(m_retired);
    for (auto& [id, thread] : m_threads) all.push_back(std::move(thread));
    m_threads.clear();
  }
  m_wake.notify_all();
  for (auto& thread : all) thread.join();
}

std::size_t WorkerPool::threadCount() const {
  std::lock_guard lock(m_mutex);
  return m_threads.size();
}

}  // namespace hvb
