#pragma once

#include "engine/core/routine.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// One field of a form body; fields travel in the order they are given.
struct HttpField {
  std::string name;
  std::string value;
};

// How a request ended: an error text, or the response text of a 2xx answer.
struct HttpResult {
  std::string error;  // empty on success: no transport error and a 2xx status
  std::string text;   // the response body; empty whenever error is set
  long status = 0;    // HTTP status of the answer; 0 when none arrived

  bool ok() const { return error.empty(); }
};

// What every transfer is allowed. Time-outs are wall-clock time, not game time.
struct HttpLimits {
  long connect_timeout_ms = 5000;          // DNS, TCP and TLS set-up
  long total_timeout_ms = 15000;           // the whole exchange
  size_t max_response_bytes = 256 * 1024;  // a longer body ends the transfer with an error
};

namespace http_detail {
struct Transfer;
}

// A request in flight, awaitable from a routine:
//
//   HttpResult answer = co_await Http::Get(url);
//   if (!answer.ok()) { Log::Warning(answer.error); co_return; }
//
// Destroying the request before it has finished cancels the transfer, so a routine that ends
// with its owner (the coroutine frame is destroyed while it waits) leaves nothing running.
class HttpRequest {
 public:
  HttpRequest() = default;  // no request: done, with an error
  HttpRequest(HttpRequest&& other) noexcept;
  HttpRequest& operator=(HttpRequest&& other) noexcept;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;
  ~HttpRequest();

  bool done() const;
  // The outcome once done(); before that, an error saying the request is still running.
  const HttpResult& result() const;
  // Stops the transfer now; the result becomes the error "cancelled". No effect once done.
  void Cancel();

  // For co_await inside a routine: ready once done(), from the next frame on.
  WaitCondition Condition() const;
  HttpResult await_resume() const { return result(); }

 private:
  friend class Http;
  explicit HttpRequest(std::shared_ptr<http_detail::Transfer> transfer);

  std::shared_ptr<http_detail::Transfer> transfer_;
};

// The HTTP client: libcurl's multi interface, driven by Poll() once per frame on the main
// thread (the app calls it before routines resume), so results always arrive on the main
// thread and nothing is shared with another thread. Only http and https are spoken; TLS
// peers and host names are verified; redirects are not followed.
class Http {
 public:
  static HttpRequest Get(std::string_view url);
  // POST with the fields as an application/x-www-form-urlencoded body, in order.
  static HttpRequest PostForm(std::string_view url, const std::vector<HttpField>& fields);

  // name=value pairs joined with "&": letters, digits and "*-._" stay, a space becomes "+",
  // every other byte is written as "%XX" (upper-case hex).
  static std::string FormEncode(const std::vector<HttpField>& fields);

  // Moves every transfer on as far as it can go without blocking and records the results of
  // those that finished. Never waits.
  static void Poll();
  // Transfers started and neither finished nor cancelled.
  static int activeCount();

  // Limits for requests started from now on.
  static void SetLimits(const HttpLimits& limits);
  static const HttpLimits& limits();
  // Cancels every transfer and restores the default limits (tests, shutdown).
  static void Reset();

 private:
  static HttpRequest Start(std::shared_ptr<http_detail::Transfer> transfer, std::string_view url);
};

}  // namespace fp
