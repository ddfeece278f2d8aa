// The server's HTTP transport against clients that are slow, idle, oversized or malformed,
// spoken to over raw sockets so that each byte and each pause is the test's own.
#include "server/game_server.h"
#include "server/http_transport.h"
#include "server/server_store.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fp::server {
namespace {

const ServerSecrets kSecrets{"0123456789ABCDEFGHIJKLMN", "abcdefgh", "qwerty"};

// One TCP connection to the server; closed when it goes.
class Socket {
 public:
  explicit Socket(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Socket() { ::close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool connected() const { return connected_; }
  // False once the server has closed or reset the connection.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // What arrives until the server closes the connection or `wait_ms` pass without a byte.
  std::string ReadAll(int wait_ms = 2000) {
    std::string text;
    char chunk[4096];
    while (true) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, wait_ms) <= 0) break;
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      text.append(chunk, static_cast<size_t>(n));
    }
    return text;
  }
  // True when the server has closed the connection within `wait_ms`.
  bool ClosedWithin(int wait_ms) {
    ReadAll(wait_ms);
    return closed_;
  }

 private:
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
};

// A request the server answers with 200: the challenge update of a device without challenges.
std::string Update(std::string_view connection = "keep-alive") {
  const std::string body = "action=UpdateChallenges&device_id=0badcafe&challenge_completed_ids=";
  return "POST /game_requests/draxmere_challenge2.php HTTP/1.1\r\nHost: test\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: " + std::string(connection) + "\r\n\r\n" +
         body;
}

int CountOf(const std::string& text, std::string_view part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class TransportTest : public ::testing::Test {
 protected:
  void Start(GameServerOptions options) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fullpull-transport-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::string error;
    store_ = ServerStore::Open(dir_ / "server.db", {}, &error);
    ASSERT_TRUE(store_) << error;
    options.port = 0;
    server_ = std::make_unique<GameServer>(*store_, kSecrets, options);
    ASSERT_TRUE(server_->Bind());
    thread_ = std::thread([this] { server_->Serve(); });
    while (!server_->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void TearDown() override {
    if (server_) {
      server_->Stop();
      thread_.join();
    }
    server_.reset();
    store_.reset();
    std::filesystem::remove_all(dir_);
  }
  // A whole normal request on a fresh connection: the status line, or "" without an answer.
  std::string Probe() {
    Socket socket(server_->port());
    if (!socket.connected() || !socket.Send(Update("close"))) return "";
    const std::string answer = socket.ReadAll();
    return answer.substr(0, answer.find("\r\n"));
  }

  std::filesystem::path dir_;
  std::unique_ptr<ServerStore> store_;
  std::unique_ptr<GameServer> server_;
  std::thread thread_;
};

// Idle sockets and clients that send a header line now and then hold no thread: a normal
// request beside them is answered, and the slow ones are cut off at the header's time limit.
TEST_F(TransportTest, IdleAndSlowClientsDelayNobodyAndSlowOnesAreCutOff) {
  Start({.worker_threads = 2, .header_timeout_ms = 400, .request_timeout_ms = 600});
  std::vector<std::unique_ptr<Socket>> idle, slow;
  for (int i = 0; i < 300; ++i) idle.push_back(std::make_unique<Socket>(server_->port()));
  for (int i = 0; i < 20; ++i) {
    slow.push_back(std::make_unique<Socket>(server_->port()));
    slow.back()->Send("GET /game_requests/draxmere_scores2.php HTTP/1.1\r\nHost: a\r\n");
  }
  EXPECT_EQ(Probe(), "HTTP/1.1 200 OK");
  for (int line = 0; line < 3; ++line) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    for (auto& s : slow) s->Send("X-Slow: " + std::to_string(line) + "\r\n");
  }
  EXPECT_EQ(Probe(), "HTTP/1.1 200 OK");
  for (auto& s : slow) EXPECT_TRUE(s->ClosedWithin(1500)) << "a slow header was let run on";
}

// A header past the cap is refused with 431 after 16 KB were read, however much more the
// client sends; the server goes on.
TEST_F(TransportTest, AHeaderPastTheCapGets431) {
  Start({});
  Socket socket(server_->port());
  std::string request = "GET /game_requests/draxmere_scores2.php HTTP/1.1\r\nHost: a\r\n";
  for (int i = 0; request.size() < (1 << 20); ++i)
    request += "X-Filler-" + std::to_string(i) + ": " + std::string(100, 'f') + "\r\n";
  socket.Send(request);  // may fail part way once the server has answered and closed
  const std::string answer = socket.ReadAll();
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 431 Request Header Fields Too Large");
  EXPECT_EQ(Probe(), "HTTP/1.1 200 OK");
}

// Framing the parser cannot trust is refused rather than guessed at.
TEST_F(TransportTest, ConflictingOrMalformedFramingGets400) {
  Start({});
  const char* const cases[] = {
      "POST /game_requests/draxmere_scores2.php HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n"
      "Content-Length: 50\r\n\r\naction",
      "POST /game_requests/draxmere_scores2.php HTTP/1.1\r\nHost: a\r\nContent-Length: 5, 6\r\n"
      "\r\naction",
      "POST /game_requests/draxmere_scores2.php HTTP/1.1\r\nHost: a\r\nContent-Length: 6\r\n"
      "Transfer-Encoding: chunked\r\n\r\naction",
      "POST /game_requests/draxmere_scores2.php HTTP/1.1\r\nHost: a\r\nContent-Length: -1\r\n\r\n",
      "GARBAGE\r\n\r\n",
  };
  for (const char* request : cases) {
    SCOPED_TRACE(request);
    Socket socket(server_->port());
    socket.Send(request);
    const std::string answer = socket.ReadAll();
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 400 Bad Request");
    EXPECT_TRUE(socket.ClosedWithin(1500));
  }
}

// Requests sent back to back on one connection are each answered, in order.
TEST_F(TransportTest, PipelinedRequestsAreAllAnsweredInOrder) {
  Start({});
  Socket socket(server_->port());
  const std::string body = "action=SubmitRanking";
  socket.Send(
      "GET /game_requests/other.php HTTP/1.1\r\nHost: a\r\n\r\n"
      "POST /game_requests/draxmere_scores2.php HTTP/1.1\r\nHost: a\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body + Update());
  const std::string answer = socket.ReadAll();
  EXPECT_EQ(CountOf(answer, "HTTP/1.1 "), 3) << answer;
  const size_t first = answer.find("HTTP/1.1 404"), second = answer.find("HTTP/1.1 400"),
               third = answer.find("HTTP/1.1 200");
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(third, std::string::npos);
}

// At the cap a new client is still served: the connection idle the longest makes room.
TEST_F(TransportTest, AtTheConnectionCapTheLongestIdleConnectionIsClosedFirst) {
  Start({.max_connections = 8});
  std::vector<std::unique_ptr<Socket>> idle;
  for (int i = 0; i < 8; ++i) {
    idle.push_back(std::make_unique<Socket>(server_->port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a clear order of age
  }
  while (server_->open_connections() < 8) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(Probe(), "HTTP/1.1 200 OK");
  EXPECT_TRUE(idle.front()->ClosedWithin(1000)) << "the oldest idle connection stays open";
  EXPECT_FALSE(idle.back()->ClosedWithin(100)) << "a younger one was closed";
}

// A handler that waits (for a store across the network) holds a handler thread, not the loop:
// with one loop thread, a quick request on another connection is answered while a slow one
// waits, and requests pipelined on one connection still come back in order.
TEST(HandlerPoolTest, ASlowHandlerHoldsNoLoopThreadAndPipelinedAnswersKeepTheirOrder) {
  using namespace std::chrono_literals;
  // "/slow" waits until the test lets it go (a store that has not answered yet); with its
  // request on a loop thread the quick request could not be answered before that.
  std::promise<void> let_go;
  const std::shared_future<void> released = let_go.get_future().share();
  auto handler = [released](std::string_view, std::string_view path, std::string_view,
                            std::string_view) {
    if (path == "/slow") {
      released.wait_for(5s);
      std::this_thread::sleep_for(20ms);  // and still slower than "/fast" once let go
    }
    return Reply{.body = std::string(path)};
  };
  HttpTransport transport(handler, HttpLimits{}, 1, 4);
  std::string error;
  ASSERT_TRUE(transport.Bind("127.0.0.1", 0, &error)) << error;
  std::thread loop([&] { transport.Serve(); });
  while (!transport.running()) std::this_thread::sleep_for(1ms);

  Socket slow(transport.port()), fast(transport.port()), pipelined(transport.port());
  ASSERT_TRUE(slow.Send("GET /slow HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"));
  std::this_thread::sleep_for(50ms);  // the slow request is in its handler
  ASSERT_TRUE(fast.Send("GET /fast HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"));
  const std::string quick = fast.ReadAll(3000);
  let_go.set_value();
  EXPECT_NE(quick.find("\r\n\r\n/fast"), std::string::npos) << "waited for the slow handler";
  EXPECT_NE(slow.ReadAll().find("/slow"), std::string::npos) << "the slow answer is lost";

  ASSERT_TRUE(
      pipelined.Send("GET /slow HTTP/1.1\r\nHost: a\r\n\r\nGET /fast HTTP/1.1\r\nHost: a\r\n"
                     "Connection: close\r\n\r\n"));
  const std::string both = pipelined.ReadAll();
  const size_t first = both.find("/slow"), second = both.find("/fast");
  EXPECT_NE(second, std::string::npos) << both;
  EXPECT_LT(first, second) << both;

  transport.Stop();
  loop.join();
}

}  // namespace
}  // namespace fp::server
