#pragma once

// Our small layer over hiredis: one blocking connection with pipelined commands, answers
// read through a checked view, and a pool that reconnects by itself. Only this pair of files
// includes hiredis.
#include "server/server_store.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;
struct redisReply;

namespace fp::server {

// A read-only view of one answer (RESP2) or of one element of an array answer.
class RedisValue {
 public:
  explicit RedisValue(const redisReply* reply) : reply_(reply) {}

  bool IsNil() const;
  bool IsError() const;
  bool IsInteger() const;
  bool IsText() const;  // a bulk string or a status
  bool IsArray() const;
  // The text of a string, status or error answer; empty for other types.
  std::string_view Text() const;
  int64_t Integer() const;  // 0 unless IsInteger()
  // A whole number, from an integer answer or a decimal text; empty otherwise.
  std::optional<int64_t> Number() const;
  size_t size() const;  // elements of an array, 0 otherwise
  RedisValue operator[](size_t index) const;
  // "integer 3", "string 'abc'", "error 'WRONGTYPE ...'": for log lines.
  std::string Describe() const;

 private:
  const redisReply* reply_;
};

// An answer, owned.
class RedisReply {
 public:
  explicit RedisReply(redisReply* reply);
  RedisValue value() const { return RedisValue(reply_.get()); }

 private:
  struct Free {
    void operator()(redisReply* reply) const;
  };
  std::unique_ptr<redisReply, Free> reply_;
};

using RedisCommand = std::vector<std::string>;

struct RedisEndpoint {
  std::string host;
  int port = 6379;
  int database = 0;
  std::chrono::milliseconds connect_timeout{1000};
  std::chrono::milliseconds command_timeout{5000};
  std::string user{};      // empty: the default user
  std::string password{};  // empty: no AUTH
};

// One blocking connection. Not thread-safe: the pool hands it to one thread at a time.
class RedisConnection {
 public:
  // Connects and selects the database; nullptr with `error` set when it cannot.
  static std::unique_ptr<RedisConnection> Connect(const RedisEndpoint& endpoint,
                                                  std::string* error);
  ~RedisConnection();
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  // Writes every command, then reads every answer: one round trip. Empty when the connection
  // failed (broken() is then true and error() says why); an error answer is not a failure.
  std::optional<std::vector<RedisReply>> Pipeline(const std::vector<RedisCommand>& commands);
  std::optional<std::vector<RedisReply>> Pipeline(const std::vector<const RedisCommand*>& commands);
  std::optional<RedisReply> Command(const RedisCommand& command);

  bool broken() const { return broken_; }
  const std::string& error() const { return error_; }
  // True when an idle connection can be read from: Redis closed it (a restart, a time-out)
  // or sent something unasked. Checked without waiting, before a connection is reused.
  bool ClosedWhileIdle() const;

 private:
  explicit RedisConnection(redisContext* context) : context_(context) {}
  void Break(std::string_view what);

  redisContext* context_;
  bool broken_ = false;
  std::string error_;
};

// Whether an error answer means "try again later" (Redis loading its data after a restart,
// a script running too long, a replica without its master) rather than a fault of ours.
bool IsTransientError(std::string_view error_text);

// Up to `size` connections shared by the request threads. A connection that breaks is
// dropped; the next request opens a new one. While Redis cannot be reached, requests are
// answered `unavailable` at once, with a new connect tried every `retry_interval`; the log
// gets one line when Redis goes away and one when it is back.
//
// Send() shares a connection between threads instead: a call that finds its pipeline idle
// takes every call queued there by then and sends them in one round trip; calls that arrive
// meanwhile queue for the next. Each call is still one command (one script: one atomic step),
// and each thread gets its own answer.
class RedisPool {
 public:
  // `pipelines` connections of the `size` serve Send(); 0 sends each call on its own.
  RedisPool(RedisEndpoint endpoint, int size, std::chrono::milliseconds retry_interval,
            int pipelines = 0);
  ~RedisPool();

  // Runs `work` on a connection of the pool. `work` answers none, failed (an error answer,
  // logged by it) or unavailable; a connection that broke under it counts as unavailable.
  StoreFault Run(const std::function<StoreFault(RedisConnection&)>& work);

  // Sends one command along with those of other threads; `answer` holds Redis's answer (which
  // may be an error answer) when none is returned. A broken connection fails every call of its
  // round trip with unavailable.
  StoreFault Send(const RedisCommand& command, std::optional<RedisReply>* answer);
  // Sends several commands that stay together on the connection, in order, with nothing of
  // another thread between them (so a MULTI ... EXEC block stays whole); one answer each.
  StoreFault SendAll(const std::vector<RedisCommand>& commands, std::vector<RedisReply>* answers);

  const RedisEndpoint& endpoint() const { return endpoint_; }
  // Why the last connect failed; empty once one has succeeded.
  std::string last_error();

 private:
  std::unique_ptr<RedisConnection> Take(StoreFault* fault);
  void Give(std::unique_ptr<RedisConnection> connection);
  void NoteDown(const std::string& reason);
  void NoteUp();

  struct Waiting;
  struct Lane;
  void SendQueued(std::vector<Waiting*>& batch);

  RedisEndpoint endpoint_;
  int size_;
  std::chrono::milliseconds retry_interval_;

  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<RedisConnection>> idle_;
  int open_ = 0;  // idle and lent out
  std::chrono::steady_clock::time_point next_attempt_{};
  bool down_ = false;
  bool ever_up_ = false;  // until then a failed connect is the caller's to report
  std::string last_error_;

  std::vector<std::unique_ptr<Lane>> lanes_;
  std::atomic<unsigned> next_lane_{0};
};

}  // namespace fp::server
