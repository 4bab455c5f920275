#pragma once
// The statements SQLite runs on a connection while some work runs: the backend's tests and its benchmarks
// hold a reply to a fixed number of them, whatever the data holds.

#include <sqlite3.h>

#include <functional>

#include "Db.h"

inline int statementsDuring(hvb::Connection& db, const std::function<void()>& work) {
  // The trace ends with the work, also when it throws: it points at this frame's counter.
  struct Trace {
    sqlite3* handle;
    int count = 0;
    explicit Trace(sqlite3* h) : handle(h) {
      sqlite3_trace_v2(
          handle, SQLITE_TRACE_STMT,
          [](unsigned, void* counter, void*, void*) {
            ++*static_cast<int*>(counter);
            return 0;
          },
          &count);
    }
    ~Trace() { sqlite3_trace_v2(handle, 0, nullptr, nullptr); }
  } trace(db.handle());
  work();
  return trace.count;
}
