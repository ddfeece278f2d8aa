/*
 * Runs HTTP requests side by side on one libcurl multi handle, without blocking the caller. Start
 * fills a Transfer, gives it a configured easy handle and lists it as active; Poll then drives the
 * listed transfers and passes completed ones to Finish, while early failures and cancels go
 * through FinishWithError. Both endings call Release before they store the result and set `done`.
 * The request object and the active list share ownership of the Transfer. The client state is one
 * unlocked static object, so calls must stay on one thread, and a request makes progress only
 * while Poll keeps being called.
 */
#include "engine/platform/http.h"

#include "engine/core/log.h"

#include <curl/curl.h>

#include <algorithm>
#include <utility>

namespace fp {

namespace http_detail {

// One transfer's state. The easy handle and the header list exist only while the transfer
// runs; what the request object reads afterwards is `done` and `result`.
struct Transfer {
  CURL* easy = nullptr;
  bool in_multi = false;  // handed to the multi handle, which must then be asked to let go
  curl_slist* headers = nullptr;
  std::string method;
  std::string url_shown;  // the address without its query, for error texts
  std::string post_body;  // read by libcurl while the transfer runs
  std::string received;
  // Copied from the limits at the start, so a later SetLimits does not change a running transfer.
  size_t max_response_bytes = 0;
  // Set by Receive, because libcurl reports its early stop only as a general write error.
  bool too_large = false;
  char error_buffer[CURL_ERROR_SIZE] = {};
  bool done = false;
  HttpResult result;
};

}  // namespace http_detail

namespace {

using http_detail::Transfer;

struct Client {
  CURLM* multi = nullptr;
  // These references keep each Transfer alive while libcurl holds raw pointers to it and its
  // buffers.
  std::vector<std::shared_ptr<Transfer>> active;
  HttpLimits limits;
};

Client& TheClient() {
  static Client client;
  return client;
}

// Static, because result() hands out a reference that must outlive the call.
const HttpResult& StillRunning() {
  static const HttpResult result{.error = "the request has not finished", .text = {}, .status = 0};
  return result;
}

const HttpResult& NoRequest() {
  static const HttpResult result{.error = "no request was made", .text = {}, .status = 0};
  return result;
}

// Creates the multi handle on first use. Global set-up is tried once and its outcome remembered,
// so after a failure this returns null each time; a failed curl_multi_init is tried again on the
// next call.
CURLM* Multi() {
  Client& client = TheClient();
  if (!client.multi) {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (initialised) client.multi = curl_multi_init();
  }
  return client.multi;
}

// libcurl's write callback; it may run many times for one body. A body of exactly the limit
// passes: with a limit of 1000 and 900 bytes held, a chunk of 100 is kept, but one of 101 is
// dropped whole and ends the transfer.
size_t Receive(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (transfer->received.size() + bytes > transfer->max_response_bytes) {
    transfer->too_large = true;
    return 0;  // anything short of `bytes` makes libcurl stop with a write error
  }
  transfer->received.append(data, bytes);
  return bytes;
}

std::string Prefix(const Transfer& transfer) {
  return transfer.method + " " + transfer.url_shown + ": ";
}

std::string TooLargeText(const Transfer& transfer) {
  return Prefix(transfer) + "the response is larger than " +
         std::to_string(transfer.max_response_bytes) + " bytes";
}

// Releases libcurl's side of a transfer and takes it off the active list.
void Release(Transfer& transfer) {
  Client& client = TheClient();
  if (transfer.easy) {
    // libcurl wants a handle taken out of the multi handle before it is cleaned up.
    if (transfer.in_multi) curl_multi_remove_handle(client.multi, transfer.easy);
    transfer.in_multi = false;
    curl_easy_cleanup(transfer.easy);
    transfer.easy = nullptr;
  }
  // Freed after the easy handle, which refers to this list while it exists. A null list is fine.
  curl_slist_free_all(transfer.headers);
  transfer.headers = nullptr;
  transfer.post_body.clear();
  // This may drop the last reference but the caller's, so callers must hold their own while they
  // go on using the transfer.
  std::erase_if(client.active,
                [&transfer](const std::shared_ptr<Transfer>& t) { return t.get() == &transfer; });
}

// Also works for a transfer that never got a handle or a place on the list; Release then finds
// nothing to undo.
void FinishWithError(Transfer& transfer, std::string error) {
  Release(transfer);
  transfer.received.clear();
  transfer.result = HttpResult{.error = std::move(error), .text = {}, .status = 0};
  transfer.done = true;
}

void Finish(Transfer& transfer, CURLcode code) {
  long status = 0;
  // Must be read before Release destroys the handle.
  if (transfer.easy) curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  std::string error;
  // Tested first: when Receive stops a transfer, `code` is a write error, whose text would hide
  // the real cause.
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    error = TooLargeText(transfer);
  } else if (code != CURLE_OK) {
    error = Prefix(transfer) + curl_easy_strerror(code);
    // The buffer holds libcurl's detail for this failure, when it has one, beyond the general text
    // for the code.
    if (transfer.error_buffer[0] != '\0') error += std::string(" (") + transfer.error_buffer + ")";
  } else if (status < 200 || status > 299) {
    error = Prefix(transfer) + "HTTP status " + std::to_string(status);
  }
  std::string text = std::move(transfer.received);
  Release(transfer);
  transfer.received.clear();
  // The body of an error answer is dropped but its status is kept: a 404 gives status 404, an
  // error and no text.
  if (!error.empty()) text.clear();
  transfer.result =
      HttpResult{.error = std::move(error), .text = std::move(text), .status = status};
  transfer.done = true;
}

// Stops at the first option libcurl refuses. The caller then ends the transfer, which also frees
// any headers added so far.
bool Configure(Transfer& transfer, const std::string& url, const HttpLimits& limits) {
  CURL* easy = transfer.easy;
  // libcurl copies this string, so the caller's address may go away afterwards.
  bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
  // Keeps libcurl from using signals, which would act on the whole process, for its time-outs.
  ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  ok = ok &&
       curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.total_timeout_ms) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                              static_cast<curl_off_t>(limits.max_response_bytes)) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, "FullPull") == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Receive) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error_buffer) == CURLE_OK;
  // Lets Poll find the Transfer again from a bare easy handle.
  ok = ok && curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer) == CURLE_OK;
  if (ok && transfer.method == "POST") {
    // "Expect:" keeps libcurl from waiting for a 100 Continue before a larger body.
    for (const char* header : {"Content-Type: application/x-www-form-urlencoded", "Expect:"}) {
      curl_slist* longer = curl_slist_append(transfer.headers, header);
      // On failure the old list is still intact and owned by the transfer, so Release frees it.
      if (!longer) return false;
      transfer.headers = longer;
    }
    ok = curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                static_cast<curl_off_t>(transfer.post_body.size())) == CURLE_OK;
    // Not copied by libcurl: post_body must stay unchanged until Release has cleaned up the
    // handle. Setting it also makes the request a POST.
    ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.post_body.c_str()) == CURLE_OK;
  }
  return ok;
}

}  // namespace

HttpRequest::HttpRequest(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}

HttpRequest::HttpRequest(HttpRequest&& other) noexcept : transfer_(std::move(other.transfer_)) {}

HttpRequest& HttpRequest::operator=(HttpRequest&& other) noexcept {
  // Without this test, assigning a request to itself would cancel it.
  if (this != &other) {
    Cancel();
    transfer_ = std::move(other.transfer_);
  }
  return *this;
}

HttpRequest::~HttpRequest() {
  Cancel();
}

bool HttpRequest::done() const {
  return !transfer_ || transfer_->done;
}

const HttpResult& HttpRequest::result() const {
  if (!transfer_) return NoRequest();
  return transfer_->done ? transfer_->result : StillRunning();
}

void HttpRequest::Cancel() {
  if (!transfer_ || transfer_->done) return;
  FinishWithError(*transfer_, Prefix(*transfer_) + "cancelled");
}

WaitCondition HttpRequest::Condition() const {
  // The lambda holds its own reference, so the condition stays valid after the request object is
  // moved or destroyed.
  return WaitCondition{[transfer = transfer_] { return !transfer || transfer->done; }};
}

HttpRequest Http::Start(std::shared_ptr<Transfer> transfer, std::string_view url) {
  Client& client = TheClient();
  const std::string address(url);
  // With no '?' find gives npos and the whole address is kept; "/top?n=5" becomes "/top".
  transfer->url_shown = address.substr(0, address.find('?'));
  transfer->max_response_bytes = client.limits.max_response_bytes;
  // Made before anything can fail, so every path returns a request, if need be one already done
  // with an error.
  HttpRequest request(transfer);
  CURLM* multi = Multi();
  transfer->easy = multi ? curl_easy_init() : nullptr;
  if (!transfer->easy) {
    FinishWithError(*transfer, Prefix(*transfer) + "the HTTP client could not start");
    return request;
  }
  // Listed from here on; whatever ends the transfer takes it off again through Release.
  client.active.push_back(transfer);
  if (!Configure(*transfer, address, client.limits)) {
    FinishWithError(*transfer, Prefix(*transfer) + "the request could not be set up");
    return request;
  }
  const CURLMcode added = curl_multi_add_handle(multi, transfer->easy);
  if (added != CURLM_OK) {
    FinishWithError(*transfer, Prefix(*transfer) + curl_multi_strerror(added));
    return request;
  }
  // Set only after the add succeeded, so Release never removes a handle that was not added.
  transfer->in_multi = true;
  return request;
}

HttpRequest Http::Get(std::string_view url) {
  auto transfer = std::make_shared<Transfer>();
  transfer->method = "GET";
  return Start(std::move(transfer), url);
}

HttpRequest Http::PostForm(std::string_view url, const std::vector<HttpField>& fields) {
  auto transfer = std::make_shared<Transfer>();
  transfer->method = "POST";
  transfer->post_body = FormEncode(fields);
  return Start(std::move(transfer), url);
}

// Works byte by byte, so a UTF-8 character outside ASCII becomes several "%XX" groups. The fields
// a=1 and "b c"="x&y" give "a=1&b+c=x%26y".
std::string Http::FormEncode(const std::vector<HttpField>& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto append = [](std::string& out, std::string_view text) {
    for (char ch : text) {
      // Unsigned, so that the shift below gives an index from 0 to 15 for bytes above 0x7f too.
      const auto byte = static_cast<unsigned char>(ch);
      if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
          ch == '*' || ch == '-' || ch == '.' || ch == '_') {
        out += ch;
      } else if (ch == ' ') {
        out += '+';
      } else {
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0f];
      }
    }
  };
  std::string body;
  for (const HttpField& field : fields) {
    // After the first field the body holds at least its "=", so this separates fields even when
    // names are empty.
    if (!body.empty()) body += '&';
    append(body, field.name);
    body += '=';
    append(body, field.value);
  }
  return body;
}

void Http::Poll() {
  Client& client = TheClient();
  if (client.active.empty() || !client.multi) return;
  int running = 0;
  const CURLMcode performed = curl_multi_perform(client.multi, &running);
  // Only logged; transfers that did finish are still collected below.
  if (performed != CURLM_OK) Log::Warning(std::string("HTTP: ") + curl_multi_strerror(performed));
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(client.multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    // The message is gone once its handle is removed, so take what it says first.
    CURL* easy = message->easy_handle;
    const CURLcode code = message->data.result;
    char* owner = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
    auto* transfer = reinterpret_cast<Transfer*>(owner);
    // Held while finishing: Release drops the list's reference.
    std::shared_ptr<Transfer> keep;
    // The pointer is compared, not followed, until a listed transfer matches it.
    for (const std::shared_ptr<Transfer>& t : client.active)
      if (t.get() == transfer) keep = t;
    if (keep) Finish(*keep, code);
  }
}

int Http::activeCount() {
  return static_cast<int>(TheClient().active.size());
}

void Http::SetLimits(const HttpLimits& limits) {
  TheClient().limits = limits;
}

const HttpLimits& Http::limits() {
  return TheClient().limits;
}

void Http::Reset() {
  Client& client = TheClient();
  // Takes the front each time because FinishWithError erases the entry, which would upset an
  // iterator. The multi handle is kept for later requests.
  while (!client.active.empty()) {
    std::shared_ptr<Transfer> transfer = client.active.front();
    FinishWithError(*transfer, Prefix(*transfer) + "cancelled");
  }
  client.limits = HttpLimits{};
}

}  // namespace fp
