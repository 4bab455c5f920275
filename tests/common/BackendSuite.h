#pragma once
// One real halvery-backend for all the tests of a suite: started before the
// first (its development stand-ins, and the demo data unless the options say
// otherwise), stopped after the last. A suite derives from it, reaches it as
// `backend`, and makes in its own SetUp what each test stands on (a session,
// a context, screens) against `backend->baseUrl()`.

#include <gtest/gtest.h>

#include "common/BackendProcess.h"

namespace halvery_test {

inline constexpr BackendProcess::Options kDemoBackend{.dev = true, .seedDemo = true};

template <BackendProcess::Options kOptions = kDemoBackend>
class BackendSuite : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    backend = new BackendProcess(kOptions);
    ASSERT_TRUE(backend->start()) << backend->errorString().toStdString();
  }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }

 protected:
  static inline BackendProcess* backend = nullptr;
};

}  // namespace halvery_test
