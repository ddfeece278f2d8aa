#pragma once

// A tiny HTTP/1.1 server on a loopback port for tests of the game's HTTP clients: each
// connection carries one request, which is recorded and answered with whatever bytes the
// test's handler returns, or not answered at all. Plain POSIX sockets, header-only, so the
// test executables need no server library.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace fp::test {

class FakeHttpServer {
 public:
  struct Request {
    std::string method;
    std::string target;   // path and query, as sent
    std::string headers;  // the header lines, as sent
    std::string body;

    // The value of a header, compared without regard to case; empty when absent.
    std::string Header(std::string_view name) const {
      size_t start = 0;
      while (start < headers.size()) {
        size_t end = headers.find("\r\n", start);
        if (end == std::string::npos) end = headers.size();
        std::string_view line(headers.data() + start, end - start);
        const size_t colon = line.find(':');
        if (colon == name.size() && SameLetters(line.substr(0, colon), name)) {
          std::string_view value = line.substr(colon + 1);
          while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
          return std::string(value);
        }
        start = end + 2;
      }
      return {};
    }
  };
  // The raw bytes to send back, or nullopt to keep the connection open and silent.
  using Handler = std::function<std::optional<std::string>(const Request&)>;

  // A complete answer with a Content-Length and "Connection: close".
  static std::string Answer(std::string_view body, int status = 200,
                            std::string_view reason = "OK") {
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
           "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + std::string(body);
  }
  // An answer whose length is known only when the server closes the connection.
  static std::string AnswerUntilClose(std::string_view body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" +
           std::string(body);
  }

  explicit FakeHttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) std::abort();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }

  ~FakeHttpServer() {
    stop_ = true;
    thread_.join();
    for (int fd : held_open_) close(fd);
    close(listener_);
  }

  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>/", the form of the game server's base address.
  std::string base_address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  std::vector<Request> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // Connections accepted and then closed by the client before an answer went out.
  int closedByClient() const { return closed_by_client_; }

 private:
  static bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) !=
          std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  }

  // Waits up to 20 ms for `fd` to become readable, so that a stop is noticed quickly.
  bool Readable(int fd) const {
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 20) > 0;
  }

  void Serve() {
    while (!stop_) {
      CheckHeldConnections();
      if (!Readable(listener_)) continue;
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      std::optional<Request> request = ReadRequest(fd);
      if (!request) {
        close(fd);
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(*request);
      }
      std::optional<std::string> reply = handler_(*request);
      if (!reply) {
        held_open_.push_back(fd);
        continue;
      }
      SendAll(fd, *reply);
      close(fd);
    }
  }

  // A held connection that turns readable has been closed by the client.
  void CheckHeldConnections() {
    std::erase_if(held_open_, [this](int fd) {
      pollfd entry{fd, POLLIN, 0};
      if (poll(&entry, 1, 0) <= 0) return false;
      char byte;
      if (recv(fd, &byte, 1, MSG_DONTWAIT) > 0) return false;
      ++closed_by_client_;
      close(fd);
      return true;
    });
  }

  std::optional<Request> ReadRequest(int fd) {
    std::string data;
    size_t header_end = std::string::npos;
    size_t wanted = 0;
    while (!stop_) {
      if (header_end == std::string::npos) {
        header_end = data.find("\r\n\r\n");
        if (header_end != std::string::npos) {
          Request probe;
          probe.headers = data.substr(0, header_end);
          const std::string length = probe.Header("Content-Length");
          wanted = header_end + 4 + (length.empty() ? 0 : std::stoul(length));
        }
      }
      if (header_end != std::string::npos && data.size() >= wanted) break;
      if (!Readable(fd)) continue;
      char buffer[4096];
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return std::nullopt;
      data.append(buffer, static_cast<size_t>(got));
    }
    if (stop_) return std::nullopt;
    Request request;
    const size_t line_end = data.find("\r\n");
    const std::string line = data.substr(0, line_end);
    const size_t first_space = line.find(' ');
    const size_t second_space = line.find(' ', first_space + 1);
    request.method = line.substr(0, first_space);
    request.target = line.substr(first_space + 1, second_space - first_space - 1);
    request.headers = data.substr(line_end + 2, header_end - line_end - 2);
    request.body = data.substr(header_end + 4, wanted - header_end - 4);
    return request;
  }

  void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty() && !stop_) {
      pollfd entry{fd, POLLOUT, 0};
      if (poll(&entry, 1, 20) <= 0) continue;
      const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return;  // the client gave up
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::vector<int> held_open_;  // touched by the server thread only
  std::atomic<int> closed_by_client_{0};
};

}  // namespace fp::test
