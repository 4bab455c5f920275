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

  const std::size_t maxThreads_;
  const std::chrono::milliseconds idleLife_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::unordered_map<std::thread::id, std::thread> threads_;
  std::vector<std::thread> retired_;  // threads that let themselves go, still to be joined
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace hvb
