#include "server/http_transport.h"

#include "server/game_server.h"
#include "server/server_store.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

// A connection goes through these states, each with its own clock:
//
//   idle     waiting for the first byte of a request, at most keep_alive_timeout_ms
//   reading  from that byte, the header within header_timeout_ms and the whole request
//            within request_timeout_ms; the header within max_header_bytes (else 431) and
//            the body within max_body_bytes (else 413)
//   working  the handler runs; nothing is read meanwhile
//   writing  the answer goes out within write_timeout_ms; then idle again, or the connection
//            closes when the answer says so. Bytes already read past the request (a pipelined
//            next request) are parsed at once.
//
// A client that misses a bound is disconnected without an answer, and a bad request gets its
// status and a closed connection. The loop runs on one thread and never waits on a client, so
// any number of slow clients delay nobody else; the connection cap bounds the sockets.

namespace fp::server {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

enum class State { idle, reading, working, writing, closing };

int64_t Now() {
  return Clock::now().time_since_epoch().count();
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%2E" and the like decoded; a "%" without two hex digits is kept as it is.
std::string DecodePath(std::string_view path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size()) {
      const int high = HexValue(path[i + 1]), low = HexValue(path[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += path[i];
  }
  return out;
}

}  // namespace

struct HttpTransport::Impl {
  struct Session;

  Impl(Handler h, HttpLimits l, int loop_threads, int handler_threads)
      : handler(std::move(h)),
        limits(l),
        threads(std::max(1, loop_threads)),
        ioc(threads),
        acceptor(ioc) {
    if (handler_threads > 0) handlers.emplace(static_cast<size_t>(handler_threads));
  }

  void Accept();
  void Admit(tcp::socket socket);
  void MakeRoom();

  Handler handler;
  HttpLimits limits;
  std::mutex mutex;  // guards sessions
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
  std::atomic<bool> is_running{false};
  std::atomic<bool> stop_requested{false};
  int bound_port = 0;
  int threads;
  net::io_context ioc;
  tcp::acceptor acceptor;
  // Declared after the loop so it goes first: its queued calls hold sessions of the loop.
  std::optional<net::thread_pool> handlers;
};

struct HttpTransport::Impl::Session : std::enable_shared_from_this<Session> {
  Session(Impl& owner, tcp::socket socket)
      : impl(owner),
        stream(std::move(socket)),
        buffer(owner.limits.max_header_bytes + owner.limits.max_body_bytes + 4096) {}

  ~Session() {
    std::lock_guard lock(impl.mutex);
    impl.sessions.erase(this);
  }

  void Start() { WaitForRequest(); }

  void WaitForRequest() {
    SetState(State::idle);
    if (buffer.size() > 0) return ReadHeader();
    stream.expires_after(std::chrono::milliseconds(impl.limits.keep_alive_timeout_ms));
    stream.async_read_some(buffer.prepare(4096),
                           [self = shared_from_this()](beast::error_code ec, size_t n) {
                             if (ec) return self->Close();
                             self->buffer.commit(n);
                             self->ReadHeader();
                           });
  }

  void ReadHeader() {
    SetState(State::reading);
    request_started = Clock::now();
    parser.emplace();
    parser->header_limit(static_cast<uint32_t>(impl.limits.max_header_bytes));
    parser->body_limit(impl.limits.max_body_bytes);
    stream.expires_at(request_started + std::chrono::milliseconds(impl.limits.header_timeout_ms));
    http::async_read_header(stream, buffer, *parser,
                            [self = shared_from_this()](beast::error_code ec, size_t) {
                              if (ec) return self->Refuse(ec);
                              self->ReadBody();
                            });
  }

  void ReadBody() {
    stream.expires_at(request_started + std::chrono::milliseconds(impl.limits.request_timeout_ms));
    http::async_read(stream, buffer, *parser,
                     [self = shared_from_this()](beast::error_code ec, size_t) {
                       if (ec) return self->Refuse(ec);
                       self->Dispatch();
                     });
  }

  // What a failed read means: a client that went away or ran out of time is dropped; a
  // request the parser refused gets its status.
  void Refuse(beast::error_code ec) {
    if (ec == http::error::header_limit) return SendError(431, "request header fields too large");
    if (ec == http::error::body_limit || ec == beast::http::error::buffer_overflow)
      return SendError(413, "request body too large");
    if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == net::error::eof ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset ||
        ec == http::error::partial_message)
      return Close();
    SendError(400, "bad request");
  }

  void SendError(int status, std::string reason) {
    LogLine("request: " + std::to_string(status) + " " + reason);
    Reply reply;
    reply.status = status;
    reply.body = std::move(reason);
    reply.last_of_exchange = true;
    Write(std::move(reply), 11);
  }

  // The request is complete and nothing more is read until it is answered, so the parser's
  // request may be read from the handler's thread. With a handler pool the loop thread is free
  // again at once; the answer comes back to this connection's strand.
  void Dispatch() {
    SetState(State::working);
    stream.expires_never();
    if (!impl.handlers) return Answer(RunHandler());
    net::post(*impl.handlers, [self = shared_from_this()] {
      Reply reply = self->RunHandler();
      net::post(self->stream.get_executor(),
                [self, reply = std::move(reply)]() mutable { self->Answer(std::move(reply)); });
    });
  }

  Reply RunHandler() {
    const auto& request = parser->get();
    const std::string_view target(request.target().data(), request.target().size());
    const size_t question = target.find('?');
    const std::string path = DecodePath(target.substr(0, question));
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    const std::string_view method(request.method_string().data(), request.method_string().size());
    try {
      return impl.handler(method, path, query, request.body());
    } catch (const std::exception& error) {
      LogLine(std::string("request failed: ") + error.what());
      return Reply{.status = 500, .body = "internal error"};
    }
  }

  void Answer(Reply reply) {
    const auto& request = parser->get();
    reply.last_of_exchange = reply.last_of_exchange || !request.keep_alive();
    Write(std::move(reply), request.version());
  }

  void Write(Reply reply, unsigned version) {
    SetState(State::writing);
    response.emplace(static_cast<http::status>(reply.status), version);
    response->set(http::field::content_type, reply.content_type);
    if (reply.content_type.starts_with("text/html")) {
      response->set("Content-Security-Policy", std::string(kPageSecurityPolicy));
      response->set("X-Content-Type-Options", "nosniff");
    }
    response->keep_alive(!reply.last_of_exchange);
    response->body() = std::move(reply.body);
    response->prepare_payload();
    const bool close = reply.last_of_exchange;
    stream.expires_after(std::chrono::milliseconds(impl.limits.write_timeout_ms));
    http::async_write(stream, *response,
                      [self = shared_from_this(), close](beast::error_code ec, size_t) {
                        self->response.reset();
                        if (ec) return self->Close();
                        if (close) return self->Drain();
                        self->WaitForRequest();
                      });
  }

  // After a last answer, what the client still sends is read and dropped for a moment (up to
  // 1 MB or 1 s), so that closing does not reset the connection before the client has read
  // the answer.
  void Drain() {
    SetState(State::closing);
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return Close();
    stream.expires_after(std::chrono::milliseconds(1000));
    DrainMore();
  }

  void DrainMore() {
    stream.async_read_some(net::buffer(drain),
                           [self = shared_from_this()](beast::error_code error, size_t) {
                             if (error || ++self->drained > 256) return self->Close();
                             self->DrainMore();
                           });
  }

  void Close() {
    SetState(State::closing);
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream.close();
  }

  void SetState(State next) {
    state = next;
    since = Now();
  }

  Impl& impl;
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::string_body>> parser;
  std::optional<http::response<http::string_body>> response;
  Clock::time_point request_started;
  std::array<char, 4096> drain{};
  int drained = 0;
  std::atomic<State> state{State::idle};
  std::atomic<int64_t> since{0};
};

void HttpTransport::Impl::Accept() {
  acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (!acceptor.is_open()) return;
    if (!ec) Admit(std::move(socket));
    Accept();
  });
}

void HttpTransport::Impl::Admit(tcp::socket socket) {
  beast::error_code ec;
  socket.set_option(tcp::no_delay(true), ec);
  MakeRoom();
  auto session = std::make_shared<Session>(*this, std::move(socket));
  {
    std::lock_guard lock(mutex);
    sessions.emplace(session.get(), session);
  }
  net::post(session->stream.get_executor(), [session] { session->Start(); });
}

// At the cap, the connection that has waited longest for a request goes first; without one,
// the one whose request has been arriving the longest (a legitimate request takes
// milliseconds). Connections being answered are never chosen.
void HttpTransport::Impl::MakeRoom() {
  std::shared_ptr<Session> victim;
  // The last owner of a session may let go while we look; its destructor takes the lock, so
  // every session seen is held until the lock is released.
  std::vector<std::shared_ptr<Session>> seen;
  {
    std::lock_guard lock(mutex);
    if (sessions.size() < limits.max_connections) return;
    int64_t oldest_idle = std::numeric_limits<int64_t>::max();
    int64_t oldest_reading = std::numeric_limits<int64_t>::max();
    std::shared_ptr<Session> idle, reading;
    for (auto& [raw, weak] : sessions) {
      std::shared_ptr<Session> s = weak.lock();
      if (!s) continue;
      seen.push_back(s);
      const State state = s->state;
      const int64_t since = s->since;
      if (state == State::idle && since < oldest_idle) {
        oldest_idle = since;
        idle = s;
      } else if (state == State::reading && since < oldest_reading) {
        oldest_reading = since;
        reading = s;
      }
    }
    victim = idle ? idle : reading;
  }
  if (victim) net::post(victim->stream.get_executor(), [victim] { victim->Close(); });
}

HttpTransport::HttpTransport(Handler handler, HttpLimits limits, int threads, int handler_threads)
    : impl_(std::make_unique<Impl>(std::move(handler), limits, threads, handler_threads)) {}

HttpTransport::~HttpTransport() {
  Stop();
}

bool HttpTransport::Bind(const std::string& address, int port, std::string* error) {
  beast::error_code ec;
  const auto ip = net::ip::make_address(address, ec);
  if (ec) {
    *error = "not an address: " + address;
    return false;
  }
  const tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
  tcp::acceptor& acceptor = impl_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  // A burst of new connections (every garage in a time zone starting at once) needs a long
  // queue of pending connections rather than dropped SYNs and one-second retries.
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    *error = ec.message();
    beast::error_code ignored;
    acceptor.close(ignored);
    return false;
  }
  impl_->bound_port = acceptor.local_endpoint().port();
  return true;
}

int HttpTransport::port() const {
  return impl_->bound_port;
}

bool HttpTransport::Serve() {
  if (!impl_->acceptor.is_open()) return false;
  impl_->Accept();
  impl_->is_running = true;
  std::vector<std::thread> helpers;
  if (!impl_->stop_requested) {
    for (int i = 1; i < impl_->threads; ++i) helpers.emplace_back([this] { impl_->ioc.run(); });
    impl_->ioc.run();
  }
  for (std::thread& helper : helpers) helper.join();
  // A handler still running finishes (within the store's own time-outs); its answer is posted
  // to the stopped loop and dropped.
  if (impl_->handlers) {
    impl_->handlers->stop();
    impl_->handlers->join();
  }
  impl_->is_running = false;
  // The loop has stopped: no handler runs, so the sockets can be closed from here.
  beast::error_code ec;
  impl_->acceptor.close(ec);
  std::vector<std::shared_ptr<Impl::Session>> open;
  {
    std::lock_guard lock(impl_->mutex);
    for (auto& [raw, weak] : impl_->sessions)
      if (auto s = weak.lock()) open.push_back(std::move(s));
  }
  for (auto& s : open) s->stream.socket().close(ec);
  return true;
}

void HttpTransport::Stop() {
  impl_->stop_requested = true;
  impl_->ioc.stop();
}

bool HttpTransport::running() const {
  return impl_->is_running;
}

size_t HttpTransport::open_connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->sessions.size();
}

}  // namespace fp::server
