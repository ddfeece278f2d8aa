/*
 * Turns hiredis's C calls into owned answers, a blocking connection and a pool that threads share.
 * A command travels from SendAll into a lane's queue, then through Run, which borrows a connection
 * with Take, pipelines the batch and hands the connection back with Give. Without lanes, SendAll
 * goes straight to Run. The pool's mutex guards the idle list, the open count and the up/down
 * state, while each lane has a mutex of its own. Neither is held during network traffic, so a slow
 * Redis doesn't stop other threads from queueing or returning connections.
 */
#include "server/redis_client.h"

#include <hiredis/hiredis.h>
#include <poll.h>
#include <sys/time.h>

#include <algorithm>
#include <charconv>
#include <utility>

namespace fp::server {

// --- answers ------------------------------------------------------------------------------

bool RedisValue::IsNil() const {
  // A view without a reply counts as nil, so an index past the end of an array reads like a
  // missing value.
  return !reply_ || reply_->type == REDIS_REPLY_NIL;
}

bool RedisValue::IsError() const {
  return reply_ && reply_->type == REDIS_REPLY_ERROR;
}

bool RedisValue::IsInteger() const {
  return reply_ && reply_->type == REDIS_REPLY_INTEGER;
}

bool RedisValue::IsText() const {
  return reply_ && (reply_->type == REDIS_REPLY_STRING || reply_->type == REDIS_REPLY_STATUS);
}

bool RedisValue::IsArray() const {
  return reply_ && reply_->type == REDIS_REPLY_ARRAY;
}

std::string_view RedisValue::Text() const {
  if (!reply_ || !(IsText() || IsError()) || !reply_->str) return {};
  return {reply_->str, reply_->len};
}

int64_t RedisValue::Integer() const {
  return IsInteger() ? static_cast<int64_t>(reply_->integer) : 0;
}

std::optional<int64_t> RedisValue::Number() const {
  if (IsInteger()) return Integer();
  if (!IsText()) return std::nullopt;
  const std::string_view text = Text();
  int64_t value = 0;
  // from_chars stops at the first character that doesn't fit, so the end must be checked too:
  // "12a" parses as 12 but ends early and is rejected. A leading "+" or space and a value beyond
  // 64 bits are refused as well.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

size_t RedisValue::size() const {
  return IsArray() ? reply_->elements : 0;
}

// The element still belongs to the whole answer, so the view is valid only while the RedisReply it
// came from lives.
RedisValue RedisValue::operator[](size_t index) const {
  return RedisValue(index < size() ? reply_->element[index] : nullptr);
}

std::string RedisValue::Describe() const {
  if (!reply_) return "no answer";
  auto quoted = [&](const char* kind) {
    std::string text(Text().substr(0, 120));
    // Someone else's data: keep the log line one printable line.
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    return std::string(kind) + " '" + text + "'";
  };
  switch (reply_->type) {
    case REDIS_REPLY_NIL:
      return "nil";
    case REDIS_REPLY_INTEGER:
      return "integer " + std::to_string(reply_->integer);
    case REDIS_REPLY_ARRAY:
      return "array of " + std::to_string(reply_->elements);
    case REDIS_REPLY_ERROR:
      return quoted("error");
    case REDIS_REPLY_STATUS:
      return quoted("status");
    default:
      return quoted("string");
  }
}

RedisReply::RedisReply(redisReply* reply) : reply_(reply) {}

void RedisReply::Free::operator()(redisReply* reply) const {
  freeReplyObject(reply);
}

bool IsTransientError(std::string_view error_text) {
  for (std::string_view code : {"LOADING", "BUSY", "MASTERDOWN", "TRYAGAIN", "CLUSTERDOWN"})
    if (error_text.starts_with(code)) return true;
  return false;
}

// --- one connection -----------------------------------------------------------------------

namespace {

timeval ToTimeval(std::chrono::milliseconds duration) {
  // 1500 ms becomes 1 s and 500000 us; the remainder is scaled because tv_usec must stay below one
  // million.
  return timeval{.tv_sec = static_cast<time_t>(duration.count() / 1000),
                 .tv_usec = static_cast<suseconds_t>(duration.count() % 1000 * 1000)};
}

}  // namespace

std::unique_ptr<RedisConnection> RedisConnection::Connect(const RedisEndpoint& endpoint,
                                                          std::string* error) {
  redisContext* context = redisConnectWithTimeout(endpoint.host.c_str(), endpoint.port,
                                                  ToTimeval(endpoint.connect_timeout));
  // hiredis can return a context that holds an error. Its text lives inside the context, so it is
  // copied before the context is freed.
  if (!context || context->err) {
    *error = context ? context->errstr : "out of memory";
    if (context) redisFree(context);
    return nullptr;
  }
  // From here the connection owns the context, and each early return below frees it.
  std::unique_ptr<RedisConnection> connection(new RedisConnection(context));
  redisSetTimeout(context, ToTimeval(endpoint.command_timeout));
  redisEnableKeepAlive(context);
  std::vector<RedisCommand> setup;
  if (!endpoint.password.empty()) {
    // AUTH has to come first: the commands after it need the login, and the check of the answers
    // recognises a refused password by index 0.
    setup.push_back({"AUTH"});
    if (!endpoint.user.empty()) setup.back().push_back(endpoint.user);
    setup.back().push_back(endpoint.password);
  }
  setup.push_back({"CLIENT", "SETNAME", "fullpull-server"});
  if (endpoint.database != 0) setup.push_back({"SELECT", std::to_string(endpoint.database)});
  auto answers = connection->Pipeline(setup);
  if (!answers) {
    *error = connection->error();
    return nullptr;
  }
  for (size_t i = 0; i < answers->size(); ++i) {
    const RedisValue answer = (*answers)[i].value();
    if (!answer.IsError()) continue;
    // Only the code of a refused AUTH: what follows it is Redis's to word, and a log line
    // must never risk carrying the password.
    if (i == 0 && !endpoint.password.empty()) {
      const std::string_view text = answer.Text();
      *error = "the password was refused (" + std::string(text.substr(0, text.find(' '))) + ")";
    } else if (answer.Text().starts_with("NOAUTH")) {
      *error = "Redis wants a password; set FULLPULL_REDIS_PASSWORD";
    } else {
      *error = std::string(answer.Text());
    }
    return nullptr;
  }
  return connection;
}

RedisConnection::~RedisConnection() {
  redisFree(context_);
}

// Nothing resets the broken state: later Pipeline calls return empty at once, and Give drops the
// connection instead of keeping it idle.
void RedisConnection::Break(std::string_view what) {
  broken_ = true;
  error_ = std::string(what) + ": " + (context_->errstr[0] ? context_->errstr : "connection lost");
}

std::optional<std::vector<RedisReply>> RedisConnection::Pipeline(
    const std::vector<RedisCommand>& commands) {
  std::vector<const RedisCommand*> pointers;
  pointers.reserve(commands.size());
  for (const RedisCommand& command : commands) pointers.push_back(&command);
  return Pipeline(pointers);
}

std::optional<std::vector<RedisReply>> RedisConnection::Pipeline(
    const std::vector<const RedisCommand*>& commands) {
  if (broken_) return std::nullopt;
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const RedisCommand* command : commands) {
    argv.clear();
    lengths.clear();
    for (const std::string& part : *command) {
      // Parts go out with their lengths, so spaces, quotes and zero bytes in a value need no
      // escaping.
      argv.push_back(part.data());
      lengths.push_back(part.size());
    }
    // This only formats the command into hiredis's output buffer, which is why argv can be reused
    // for the next one. The first redisGetReply below writes the buffer out.
    if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(),
                               lengths.data()) != REDIS_OK) {
      Break("cannot send");
      return std::nullopt;
    }
  }
  std::vector<RedisReply> answers;
  answers.reserve(commands.size());
  for (size_t i = 0; i < commands.size(); ++i) {
    void* reply = nullptr;
    // A failure here discards the answers already read. Redis may have run some or all of the
    // commands by then, so an empty result doesn't prove that nothing was written.
    if (redisGetReply(context_, &reply) != REDIS_OK || !reply) {
      Break("no answer");
      return std::nullopt;
    }
    answers.emplace_back(static_cast<redisReply*>(reply));
  }
  return answers;
}

std::optional<RedisReply> RedisConnection::Command(const RedisCommand& command) {
  auto answers = Pipeline({command});
  if (!answers) return std::nullopt;
  return std::move(answers->front());
}

bool RedisConnection::ClosedWhileIdle() const {
  pollfd check{.fd = context_->fd, .events = POLLIN, .revents = 0};
  // A timeout of 0 makes poll return at once. Data, a hang-up and a failed poll (-1) all count as
  // closed, since a stray byte would be taken for the answer to the next command.
  return poll(&check, 1, 0) != 0;
}

// --- the pool -----------------------------------------------------------------------------

// A call waiting in a pipeline's queue, or in the round trip that carries it.
struct RedisPool::Waiting {
  const std::vector<RedisCommand>* commands;
  std::vector<RedisReply>* answers;
  StoreFault fault = StoreFault::none;
  bool finished = false;
  std::condition_variable wake{};  // finished, or the pipeline is idle and this call is first
};

struct RedisPool::Lane {
  std::mutex mutex;
  std::vector<Waiting*> queue;
  bool busy = false;  // a round trip is under way
};

RedisPool::RedisPool(RedisEndpoint endpoint, int size, std::chrono::milliseconds retry_interval,
                     int pipelines)
    : endpoint_(std::move(endpoint)), size_(std::max(1, size)), retry_interval_(retry_interval) {
  for (int i = 0; i < pipelines; ++i) lanes_.push_back(std::make_unique<Lane>());
}

// Defined here because Lane is an incomplete type in the header, and destroying lanes_ needs the
// full one.
RedisPool::~RedisPool() = default;

std::unique_ptr<RedisConnection> RedisPool::Take(StoreFault* fault) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!idle_.empty()) {
      std::unique_ptr<RedisConnection> connection = std::move(idle_.back());
      idle_.pop_back();
      if (!connection->ClosedWhileIdle()) return connection;
      // Lowering the count frees a slot, so once the idle list is empty the loop can go on to open
      // a replacement.
      --open_;  // closed by Redis while it waited here: drop it and look again
      continue;
    }
    if (open_ < size_) break;
    // Every connection is lent out; one comes back within a command's time.
    if (!returned_.wait_for(lock, endpoint_.command_timeout,
                            [this] { return !idle_.empty() || open_ < size_; })) {
      *fault = StoreFault::unavailable;
      return nullptr;
    }
  }
  // Checked after the idle list: connections that still work are lent out even while the pool is
  // marked down, and just new connects are held back.
  if (down_ && std::chrono::steady_clock::now() < next_attempt_) {
    *fault = StoreFault::unavailable;
    return nullptr;
  }
  // The slot is reserved before unlocking. Otherwise several threads could each see room during
  // the slow connect and together exceed size_.
  ++open_;
  lock.unlock();
  std::string error;
  std::unique_ptr<RedisConnection> connection = RedisConnection::Connect(endpoint_, &error);
  if (!connection) {
    {
      std::lock_guard relock(mutex_);
      --open_;
      // Each failed connect starts the pause afresh; NoteDown sets it only on the change from up
      // to down.
      next_attempt_ = std::chrono::steady_clock::now() + retry_interval_;
    }
    returned_.notify_one();
    NoteDown(error);
    *fault = StoreFault::unavailable;
    return nullptr;
  }
  NoteUp();
  return connection;
}

void RedisPool::Give(std::unique_ptr<RedisConnection> connection) {
  {
    std::lock_guard lock(mutex_);
    if (connection->broken())
      --open_;
    else
      idle_.push_back(std::move(connection));
  }
  // Either outcome helps a waiter: it finds an idle connection or a free slot to open one.
  returned_.notify_one();
}

StoreFault RedisPool::Run(const std::function<StoreFault(RedisConnection&)>& work) {
  StoreFault fault = StoreFault::none;
  std::unique_ptr<RedisConnection> connection = Take(&fault);
  if (!connection) return fault;
  fault = work(*connection);
  // A broken connection overrides whatever `work` returned, even none.
  if (connection->broken()) {
    NoteDown(connection->error());
    fault = StoreFault::unavailable;
  }
  Give(std::move(connection));
  return fault;
}

StoreFault RedisPool::Send(const RedisCommand& command, std::optional<RedisReply>* answer) {
  std::vector<RedisReply> answers;
  const StoreFault fault = SendAll({command}, &answers);
  if (fault == StoreFault::none) *answer = std::move(answers.front());
  return fault;
}

StoreFault RedisPool::SendAll(const std::vector<RedisCommand>& commands,
                              std::vector<RedisReply>* answers) {
  if (lanes_.empty())
    return Run([&](RedisConnection& connection) {
      auto all = connection.Pipeline(commands);
      if (!all) return StoreFault::unavailable;
      *answers = std::move(*all);
      return StoreFault::none;
    });
  // Lanes are taken in turn: with three, calls go to 0, 1, 2, 0. The counter needs no ordering
  // with other memory, as the lane's mutex protects the data.
  Lane& lane = *lanes_[next_lane_.fetch_add(1, std::memory_order_relaxed) % lanes_.size()];
  Waiting me{.commands = &commands, .answers = answers};
  std::unique_lock lock(lane.mutex);
  lane.queue.push_back(&me);
  // Say A finds the lane idle and sends alone while B and C queue. A then wakes B, which carries
  // both B and C, and C wakes up finished. A newcomer may take the lane before B does, so each
  // wake-up checks both flags again.
  while (!me.finished) {
    if (lane.busy) {
      me.wake.wait(lock);
      continue;
    }
    // Idle: this thread carries every call queued so far, its own among them.
    lane.busy = true;
    std::vector<Waiting*> batch;
    batch.swap(lane.queue);
    lock.unlock();
    SendQueued(batch);
    lock.lock();
    lane.busy = false;
    for (Waiting* call : batch) {
      // Set and notified under the lock: once its owner can see `finished`, it returns and
      // destroys the Waiting together with its condition variable.
      call->finished = true;
      call->wake.notify_one();
    }
    // Calls that queued during the round trip: the first of them carries the next one.
    if (!lane.queue.empty()) lane.queue.front()->wake.notify_one();
  }
  return me.fault;
}

void RedisPool::SendQueued(std::vector<Waiting*>& batch) {
  std::vector<const RedisCommand*> commands;
  for (const Waiting* call : batch)
    for (const RedisCommand& command : *call->commands) commands.push_back(&command);
  const StoreFault fault = Run([&](RedisConnection& connection) {
    auto answers = connection.Pipeline(commands);
    if (!answers) return StoreFault::unavailable;
    // Answers come back in command order, so one running index splits them: calls with 2 and 1
    // commands get answers 0-1 and 2.
    size_t next = 0;
    for (Waiting* call : batch) {
      call->answers->clear();
      for (size_t i = 0; i < call->commands->size(); ++i)
        call->answers->push_back(std::move((*answers)[next++]));
    }
    return StoreFault::none;
  });
  // The batch shares one connection and so one fault. After a fault, the callers' answer vectors
  // haven't been filled.
  for (Waiting* call : batch) call->fault = fault;
}

std::string RedisPool::last_error() {
  std::lock_guard lock(mutex_);
  return last_error_;
}

void RedisPool::NoteDown(const std::string& reason) {
  {
    std::lock_guard lock(mutex_);
    last_error_ = reason;
    const bool was_down = down_;
    down_ = true;
    // Later failures update the reason but neither log again nor move the next attempt.
    if (was_down) return;
    next_attempt_ = std::chrono::steady_clock::now() + retry_interval_;
    if (!ever_up_) return;
  }
  LogLine("redis: " + endpoint_.host + ":" + std::to_string(endpoint_.port) + " lost (" + reason +
          "); answering 503 until it is back");
}

void RedisPool::NoteUp() {
  {
    // The lock ends with this block, so the log line is written without holding up the pool.
    std::lock_guard lock(mutex_);
    ever_up_ = true;
    last_error_.clear();
    if (!down_) return;
    down_ = false;
  }
  LogLine("redis: " + endpoint_.host + ":" + std::to_string(endpoint_.port) + " reachable again");
}

}  // namespace fp::server
