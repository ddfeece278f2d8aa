#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace fp::server {

struct Reply;

// How long and how much one client may take. Every bound is per connection, so a slow or
// idle client costs one socket and a few kilobytes, never a thread.
struct HttpLimits {
  int keep_alive_timeout_ms = 5000;     // waiting for the first byte of a request
  int header_timeout_ms = 3000;         // from its first byte to the end of its header
  int request_timeout_ms = 5000;        // from its first byte to the end of its body
  int write_timeout_ms = 5000;          // sending the answer
  size_t max_header_bytes = 16 * 1024;  // larger headers get 431
  size_t max_body_bytes = 16 * 1024;    // larger bodies get 413
  // Past this many open connections a new one first closes the longest idle connection, or,
  // when none is idle, the one whose request has been arriving the longest.
  size_t max_connections = 4096;
};

// The HTTP/1.1 transport of the game server: an event-driven loop (Boost.Asio and Beast) run by
// `threads` threads, the one that calls Serve among them. No thread ever waits for a client.
// The handler runs one request of a connection at a time: on the loop when `handler_threads` is
// 0 (a handler that answers from memory or a local file), else on a pool of that many threads
// of its own, with the answer handed back to the loop, so a handler that waits for another
// server (Redis) holds a pool thread and never a loop thread. Requests on a connection are
// answered in order, pipelined ones too. Malformed requests (conflicting Content-Length, a bad
// request line) get 400 and the connection is closed.
class HttpTransport {
 public:
  // method, decoded path, raw query (after "?"), raw body.
  using Handler = std::function<Reply(std::string_view method, std::string_view path,
                                      std::string_view query, std::string_view body)>;

  HttpTransport(Handler handler, HttpLimits limits, int threads, int handler_threads = 0);
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // Listens on the address and port (0: any free port); false with `error` set when it cannot.
  bool Bind(const std::string& address, int port, std::string* error);
  int port() const;
  // Serves on the calling thread until Stop(); false when not bound.
  bool Serve();
  // From any thread; a Serve that has not started yet returns at once when it does.
  void Stop();
  bool running() const;
  // Connections open right now, for tests and the operator's log.
  size_t open_connections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fp::server
