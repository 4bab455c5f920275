#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace hvb {

// The HTTP server's task queue. The server gives each connection one task for as long as the connection
// is kept alive, so a fixed pool fills up with idle or stalled connections and stops answering. This pool
// starts a thread whenever a task would otherwise wait, up to `maxThreads`, and lets a thread go once it
// has been idle for `idleLife`.
class WorkerPool final : public httplib::TaskQueue {
 public:
  WorkerPool(std::size_t maxThreads, std::chrono::milliseconds idleLife);
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void enqueue(std::function<void()> task) override;
  // Runs the tasks still queued, then joins every thread.
  void shutdown() override;

  std::size_t threadCount() const;

 private:
  void work();

  const std::size_t m_maxThreads;
  const std::chrono::milliseconds m_idleLife;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_tasks;
  std::unordered_map<std::thread::id, std::thread> m_threads;
  std::vector<std::thread> m_retired;  // threads that let themselves go, still to be joined
  std::size_t m_idle = 0;
  bool m_stopping = false;
};

}  // namespace hvb
