#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "BackendFixture.h"
#include "BodyBudget.h"

namespace {

// A raw client connection, for clients that misbehave.
class RawConnection {
 public:
  explicit RawConnection(int port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() {
    if (m_fd >= 0) ::close(m_fd);
  }
  RawConnection(RawConnection&& other) noexcept : m_fd(other.m_fd), m_connected(other.m_connected) {
    other.m_fd = -1;
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return m_connected; }
  bool send(const std::string& bytes) {
    return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Reads until the server closes the connection, at most for `limit`; returns what came, or nothing when
  // the connection was still open at the end.
  std::optional<std::string> readUntilClosed(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string received;
    char buffer[4096];
    for (;;) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{m_fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
      if (n <= 0) return received;  // end of stream, or reset
      received.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int m_fd;
  bool m_connected = false;
};

}  // namespace

TEST_F(BackendTest, HeldConnectionsLeaveOtherClientsAnswered) {
  m_config.readTimeoutMs = 1000;
  restart();
  const int port = m_server->port();
  // Clients that connect and say nothing, clients kept alive after an answer, and clients that stall in
  // the middle of their headers or their body.
  std::vector<RawConnection> silent, stalledHeaders, stalledBodies;
  for (int i = 0; i < 150; ++i) {
    silent.emplace_back(port);
    ASSERT_TRUE(silent.back().connected());
  }
  std::vector<std::unique_ptr<httplib::Client>> keptAlive;
  for (int i = 0; i < 100; ++i) {
    keptAlive.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
    keptAlive.back()->set_keep_alive(true);
    // The first waits behind all the silent ones in the accept queue.
    keptAlive.back()->set_read_timeout(30, 0);
    auto answer = keptAlive.back()->Get("/get_info");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    ASSERT_EQ(answer->status, 200);
  }
  for (int i = 0; i < 25; ++i) {
    stalledHeaders.emplace_back(port);
    ASSERT_TRUE(stalledHeaders.back().send("POST /user/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le"));
    stalledBodies.emplace_back(port);
    ASSERT_TRUE(stalledBodies.back().send(
        "POST /user/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 1000\r\n\r\nemail=a%40example.com&pass"));
  }

  // Beside all of them, a new client is answered well within the five seconds that the silent and
  // kept-alive ones are held. (Three, not one: under a sanitizer, beside other tests, refusing the stalled
  // ones meanwhile can take the cores for more than a second.)
  for (const char* path : {"/get_info", "/users/search_users?type=provider"}) {
    httplib::Client fresh("127.0.0.1", port);
    fresh.set_connection_timeout(3, 0);
    fresh.set_read_timeout(3, 0);
    fresh.set_write_timeout(3, 0);
    auto answer = fresh.Get(path);
    ASSERT_TRUE(answer) << path << ": " << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200) << path;
  }

  // The stalled clients are given up on after the read timeout with a refusal, and their connections end
  // with the keep-alive time. (The bound leaves room for a busy machine and a sanitizer.)
  for (auto* group : {&stalledHeaders, &stalledBodies}) {
    for (auto& connection : *group) {
      auto received = connection.readUntilClosed(std::chrono::seconds(20));
      ASSERT_TRUE(received);
      EXPECT_EQ(received->rfind("HTTP/1.1 400 ", 0), 0u) << *received;
    }
  }
}

TEST_F(BackendTest, ARequestWithoutEndIsCutOffInsteadOfFillingMemory) {
  // Each client sends far more than any request may hold, in a form whose size shows only at its end; the
  // server must stop reading and close the connection long before.
  const std::string mebibyte(1 << 20, 'a');
  std::string headerLines;
  while (headerLines.size() < mebibyte.size()) headerLines += "X-Filler: a\r\n";
  struct Case {
    const char* what;
    std::string head;
    std::string piece;  // sent again and again
  };
  const std::string post =
      "POST /get_info HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n";
  const std::vector<Case> cases = {
      {"a request line", "GET /", mebibyte},
      {"a header line", "GET /get_info HTTP/1.1\r\nX-Long: ", mebibyte},
      {"header after header", "GET /get_info HTTP/1.1\r\n", headerLines},
      {"a chunked body", post + "Transfer-Encoding: chunked\r\n\r\n", "100000\r\n" + mebibyte + "\r\n"},
      {"a body without a length", post + "\r\n", mebibyte},
  };
  constexpr int kPieces = 200;  // well past the largest upload
  for (const Case& c : cases) {
    RawConnection connection(m_server->port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.send(c.head)) << c.what;
    int sent = 0;
    while (sent < kPieces && connection.send(c.piece)) ++sent;
    EXPECT_LT(sent, kPieces) << c.what << " was read to its end";
    EXPECT_TRUE(connection.readUntilClosed(std::chrono::seconds(20))) << c.what;
  }
  // The server goes on answering.
  EXPECT_TRUE(isSuccess(get("get_info")));
}

namespace {

std::uint32_t crc32(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string littleEndian(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// A gzip file of the text in one stored (uncompressed) block.
std::string gzipStored(const std::string& text) {
  const auto size = static_cast<std::uint32_t>(text.size());
  return std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10) + '\x01' + littleEndian(size, 2) +
         littleEndian(~size & 0xFFFF, 2) + text + littleEndian(crc32(text), 4) + littleEndian(size, 4);
}

}  // namespace

TEST_F(BackendTest, CompressedRequestBodiesAreRefused) {
  // Inflating is where a small body becomes a huge one, so none is taken, however small.
  const std::string form = "search=Yale";
  httplib::Headers gzip{{"Content-Encoding", "gzip"}};
  auto refused =
      m_client->Post("/schools/search", gzip, gzipStored(form), "application/x-www-form-urlencoded");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 415);
  EXPECT_TRUE(isFailure(Json::parse(refused->body, nullptr, false))) << refused->body;
  // The same form sent plainly is answered.
  EXPECT_TRUE(isSuccess(post("schools/search", {{"search", "Yale"}})));
}

TEST_F(BackendTest, SeveralByteRangesGetTheWholeReplyOnce) {
  Account a = signUp("a@example.com", true);
  const std::string photo = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(5000, 'j');
  auto uploaded = multipart("user/set_avatar", {{"user_id", std::to_string(a.id), "", ""},
                                                {"token", a.token, "", ""},
                                                {"avatar", photo, "image.jpg", "image/jpeg"}});
  ASSERT_TRUE(uploaded);
  const std::string url = Json::parse(uploaded->body)["response"]["url"];
  const std::string media = url.substr(url.find("/media/"));
  // An uploaded file, the demo pitch and an API reply: a Range header of many ranges asked for as many
  // copies of each.
  for (const std::string& target : {media, std::string("/demo/pitch.mp4"), std::string("/get_info")}) {
    const bool movieOrPhoto = target != "/get_info";
    auto whole = m_client->Get(target);
    ASSERT_TRUE(whole) << target;
    ASSERT_EQ(whole->status, 200) << target;
    std::string ranges = "bytes=0-";
    for (int i = 0; i < 500; ++i) ranges += ",0-";
    auto many = m_client->Get(target, {{"Range", ranges}});
    ASSERT_TRUE(many) << target;
    EXPECT_EQ(many->status, 200) << target;
    EXPECT_EQ(many->body.size(), whole->body.size()) << target;
    EXPECT_TRUE(many->body == whole->body) << target;
    // One range of a file, as a movie player asks, is still served.
    if (!movieOrPhoto) continue;
    auto one = m_client->Get(target, {{"Range", "bytes=0-9"}});
    ASSERT_TRUE(one) << target;
    EXPECT_EQ(one->status, 206) << target;
    EXPECT_EQ(one->body, whole->body.substr(0, 10)) << target;
  }
}

// A client that keeps asking on its kept-alive connection does not keep the server from stopping: the
// request in flight is answered, and the connection ends with it.
TEST_F(BackendTest, StoppingEndsKeptAliveConnectionsThatKeepAsking) {
  constexpr int kAsks = 200;  // 50 ms apart: ten seconds of asking, far longer than a stop may take
  httplib::Client client("127.0.0.1", m_server->port());
  client.set_keep_alive(true);
  ASSERT_TRUE(client.Get("/get_info"));
  std::atomic<int> answered = 0;
  std::atomic<bool> stopped = false;
  std::atomic<bool> askerDone = false;
  int answeredAfterStop = 0;
  std::thread asker([&] {
    for (int i = 0; i < kAsks; ++i) {
      auto answer = client.Get("/get_info");
      if (!answer) break;
      ++answered;
      if (stopped) ++answeredAfterStop;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    askerDone = true;
  });
  // The first asks are answered long before the time given up; should they not be, the test fails
  // instead of waiting for ever.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (answered < 3 && !askerDone && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (answered < 3) {
    asker.join();
    FAIL() << "the kept-alive connection's first asks got " << answered << " answers";
  }
  stopServer();
  stopped = true;
  asker.join();
  EXPECT_LT(answered, kAsks);
  EXPECT_EQ(answeredAfterStop, 0);
}

// A request whose line or headers cannot be read leaves the connection at an unknown place in what the
// client sent: it gets one refusal and the connection closes, instead of each following line being read
// as a request of its own and answered again.
TEST_F(BackendTest, AnUnreadableRequestGetsOneReplyAndItsConnectionCloses) {
  const std::string next = "GET /get_info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"no version", "GET /get_info\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n"},
      {"an unknown version", "GET /get_info HTTP/9.9\r\nHost: 127.0.0.1\r\n\r\n"},
      {"an unknown method", "FETCH /get_info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
      {"bare line feeds", "GET /get_info HTTP/1.1\nHost: 127.0.0.1\n\n"},
      {"a blank line alone", "\r\n"},
  };
  for (const Case& c : cases) {
    RawConnection connection(m_server->port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.send(c.bytes + next)) << c.what;
    auto received = connection.readUntilClosed(std::chrono::seconds(20));
    ASSERT_TRUE(received) << c.what << ": the connection stayed open";
    EXPECT_EQ(received->rfind("HTTP/1.1 400 ", 0), 0u) << c.what << ": " << *received;
    std::size_t replies = 0;
    for (std::size_t at = received->find("HTTP/1."); at != std::string::npos;
         at = received->find("HTTP/1.", at + 1))
      ++replies;
    EXPECT_EQ(replies, 1u) << c.what << ": " << *received;
    EXPECT_NE(received->find("\"status\":\"failed\""), std::string::npos) << c.what << ": " << *received;
  }
  EXPECT_TRUE(isSuccess(get("get_info")));
}

// The body of a request that the server does not read (a GET's) is never taken for a request of its own;
// a POST that declares no length has none, instead of one read until the client gives up.
TEST_F(BackendTest, BodiesAreNeverReadAsRequestsNorWaitedForWithoutALength) {
  {
    const std::string smuggled = "POST /user/logout HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n";
    RawConnection connection(m_server->port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.send("GET /get_info HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled));
    auto received = connection.readUntilClosed(std::chrono::seconds(20));
    ASSERT_TRUE(received) << "the connection stayed open";
    EXPECT_EQ(received->rfind("HTTP/1.1 200 ", 0), 0u) << *received;
    EXPECT_EQ(received->find("HTTP/1.1", 1), std::string::npos) << *received;
  }
  {
    RawConnection connection(m_server->port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(
        connection.send("POST /user/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    auto received = connection.readUntilClosed(std::chrono::seconds(20));
    ASSERT_TRUE(received) << "the server waited for a body";
    EXPECT_EQ(received->rfind("HTTP/1.1 400 ", 0), 0u) << *received;
    EXPECT_NE(received->find("\\\"email\\\" is missing."), std::string::npos) << *received;
  }
}

namespace {

// A photo upload as the app sends it, in one multipart body.
std::string photoUpload(const Account& account, std::size_t photoBytes, const std::string& boundary) {
  const std::string photo = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(photoBytes - 4, 'j');
  auto field = [&](const std::string& name, const std::string& value) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
           "\r\n";
  };
  return field("user_id", std::to_string(account.id)) + field("token", account.token) + "--" + boundary +
         "\r\nContent-Disposition: form-data; name=\"avatar\"; filename=\"image.jpg\"\r\nContent-Type: "
         "image/jpeg\r\n\r\n" +
         photo + "\r\n--" + boundary + "--\r\n";
}

std::string uploadHead(std::size_t length, const std::string& boundary) {
  return "POST /user/set_avatar HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: "
         "multipart/form-data; boundary=" +
         boundary + "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

}  // namespace

// Request bodies in memory share one budget. A body past it is turned away as busy when the server may not
// wait, or waits for room; other requests go on; the budget is never exceeded, however many come at once.
TEST_F(BackendTest, BodiesPastTheMemoryBudgetWaitOrAreTurnedAwayAsBusy) {
  constexpr std::size_t kBudget = 1024 * 1024;
  m_config.bodyBudgetBytes = kBudget;
  m_config.busyWaitMs = 0;
  restart();
  Account a = signUp("a@example.com", true);
  auto upload = [&](std::size_t bytes) {
    httplib::Client client("127.0.0.1", m_server->port());
    client.set_read_timeout(120, 0);
    client.set_write_timeout(120, 0);
    const std::string boundary = "----halvery-test";
    auto result = client.Post("/user/set_avatar", photoUpload(a, bytes, boundary),
                              "multipart/form-data; boundary=" + boundary);
    return result ? Reply{result->status, Json::parse(result->body, nullptr, false)} : Reply{};
  };
  // An upload that holds most of the budget while its body is still coming.
  auto holdUpload = [&](RawConnection& connection, std::string& rest) {
    const std::string body = photoUpload(a, 700 * 1024, "----held");
    rest = body.substr(1000);
    return connection.send(uploadHead(body.size(), "----held") + body.substr(0, 1000)) &&
           m_server->bodyBudget().waitUntil(
               [](std::size_t inUse, std::size_t) { return inUse >= 700 * 1024; }, std::chrono::seconds(20));
  };

  {
    RawConnection held(m_server->port());
    std::string rest;
    ASSERT_TRUE(holdUpload(held, rest));
    Reply busy = upload(400 * 1024);
    EXPECT_EQ(busy.status, 503);
    ASSERT_TRUE(isFailure(busy.body));
    EXPECT_EQ(busy.body["errors"][0], "The server is busy. Please try again in a moment.");
    EXPECT_TRUE(isSuccess(post("schools/search", {{"search", "Yale"}})));  // a small body still fits
    ASSERT_TRUE(held.send(rest));
    auto received = held.readUntilClosed(std::chrono::seconds(60));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->rfind("HTTP/1.1 200 ", 0), 0u) << *received;
  }
  ASSERT_TRUE(m_server->bodyBudget().waitUntil([](std::size_t inUse, std::size_t) { return inUse == 0; },
                                               std::chrono::seconds(20)));
  EXPECT_TRUE(isSuccess(upload(400 * 1024).body));

  // With time to wait, the second upload waits for the first instead.
  m_config.busyWaitMs = 120000;
  restart();
  {
    RawConnection held(m_server->port());
    std::string rest;
    ASSERT_TRUE(holdUpload(held, rest));
    Reply waited;
    std::thread second([&] { waited = upload(400 * 1024); });
    ASSERT_TRUE(m_server->bodyBudget().waitUntil(
        [](std::size_t, std::size_t waiting) { return waiting == 1; }, std::chrono::seconds(20)));
    ASSERT_TRUE(held.send(rest));
    second.join();
    EXPECT_TRUE(isSuccess(waited.body)) << waited.body.dump();
  }

  // Many at once: every one is answered, and together they never held more than the budget.
  std::vector<Reply> replies(12);
  std::vector<std::thread> senders;
  for (auto& reply : replies) senders.emplace_back([&] { reply = upload(300 * 1024); });
  for (auto& sender : senders) sender.join();
  for (const auto& reply : replies) EXPECT_TRUE(isSuccess(reply.body)) << reply.body.dump();
  EXPECT_LE(m_server->bodyBudget().peak(), kBudget);
}
