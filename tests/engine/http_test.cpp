/*
 * Exercises the HTTP client against a small server inside the test process, so no outside network
 * is needed. Plain tests start a request and drive it by calling Http::Poll until it is done; the
 * routine tests let the app's frames do this and await the request in a component. The server's
 * reply function decides each outcome: a text is sent as the answer, and an empty optional keeps
 * the client waiting. Http holds its limits and active transfers globally, so the fixture resets
 * it after each test.
 */
#include "engine/platform/http.h"

#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "engine/platform/app.h"

#include "../support/fake_http_server.h"
#include "../support/run_frames_until.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fp {
namespace {

using test::FakeHttpServer;

// Polls until `done` holds. The bound only keeps a broken build from hanging the suite; no
// result depends on how long anything took.
bool PollUntil(const std::function<bool()>& done) {
  // The steady clock is used because a change of the system time cannot move the deadline. The
  // condition is checked before the time, so a result that is already there is accepted even when
  // the deadline has passed.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    Http::Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Uses EXPECT because the fatal ASSERT macros need a function returning void. After a time-out it
// still returns the request's result, and the caller's own checks go on.
HttpResult Finish(HttpRequest& request) {
  EXPECT_TRUE(PollUntil([&] { return request.done(); })) << "the request never finished";
  return request.result();
}

class HttpTest : public ::testing::Test {
 protected:
  // The time-out lowered by the failure test is not put back there, so without this reset it would
  // carry over into later tests.
  void TearDown() override { Http::Reset(); }
};

// A space becomes '+', so a real plus must become %2B to stay distinct: 'a b&c=d+e%f' gives
// 'a+b%26c%3Dd%2Be%25f'. Other text is escaped byte by byte, so the two UTF-8 bytes of 'ü' give
// %C3%BC. Names are encoded like values.
TEST_F(HttpTest, FormEncodingKeepsTheFieldOrderAndEscapesEverythingButTheSafeCharacters) {
  const struct {
    std::vector<HttpField> fields;
    std::string body;
  } cases[] = {
      {{{"action", "SubmitRanking"}, {"device_id", "9f3a0c2e"}},
       "action=SubmitRanking&device_id=9f3a0c2e"},
      {{{"b", "2"}, {"a", "1"}}, "b=2&a=1"},  // in the order given, not sorted
      {{{"challenge_completed_ids", "5|15"}}, "challenge_completed_ids=5%7C15"},
      {{{"challenge_completed_ids", ""}}, "challenge_completed_ids="},
      {{{"text", "a b&c=d+e%f"}}, "text=a+b%26c%3Dd%2Be%25f"},
      {{{"safe", "AZaz09*-._"}, {"tilde", "~"}}, "safe=AZaz09*-._&tilde=%7E"},
      {{{"class", "Super Stock"}, {"ü", "é"}}, "class=Super+Stock&%C3%BC=%C3%A9"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Http::FormEncode(c.fields), c.body);
}

TEST_F(HttpTest, PostSendsTheEncodedFormAndHandsBackTheAnswerText) {
  FakeHttpServer server(
      [](const FakeHttpServer::Request&) { return FakeHttpServer::Answer("OK"); });
  HttpRequest request = Http::PostForm(server.base_address() + "game_requests/draxmere_scores2.php",
                                       {{"action", "SubmitRanking"}, {"total sec", "12|real"}});
  const HttpResult result = Finish(request);
  EXPECT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.text, "OK");
  EXPECT_EQ(result.status, 200);

  const std::vector<FakeHttpServer::Request> seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/game_requests/draxmere_scores2.php");
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[0].body, "action=SubmitRanking&total+sec=12%7Creal");
}

// Unlike the form fields, the address is sent untouched: '?', '&' and '=' arrive as written. The
// answer keeps its trailing newline, so a caller that splits it has to expect one.
TEST_F(HttpTest, GetSendsThePathAndQueryAsGiven) {
  FakeHttpServer server([](const FakeHttpServer::Request&) {
    return FakeHttpServer::Answer(
        "total_players:1:total_points_rank:1:feet_pulled_rank:1:"
        "avg_pull_rank:1\n");
  });
  HttpRequest request =
      Http::Get(server.base_address() +
                "game_requests/draxmere_scores2.php?action=GetRanking&device_id=ab12cd34");
  const HttpResult result = Finish(request);
  EXPECT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.text,
            "total_players:1:total_points_rank:1:feet_pulled_rank:1:avg_pull_rank:1\n");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");
  EXPECT_EQ(server.requests()[0].target,
            "/game_requests/draxmere_scores2.php?action=GetRanking&device_id=ab12cd34");
}

// Every way an exchange can go wrong ends in an error text and no response text.
TEST_F(HttpTest, FailuresGiveAnErrorTextAndNoResponseText) {
  const size_t cap = Http::limits().max_response_bytes;
  // The table below spells the cap out as 262144 in the expected error texts, so a changed cap
  // stops the test here with a clear reason.
  ASSERT_EQ(cap, 256u * 1024u);
  const struct {
    const char* name;
    // An empty optional leaves the request unanswered until the time-out, while an empty string
    // closes the connection without sending a byte.
    std::function<std::optional<std::string>()> reply;
    const char* error_part;
  } cases[] = {
      {"server error", [] { return FakeHttpServer::Answer("OK", 500, "Internal Server Error"); },
       "HTTP status 500"},
      {"not found", [] { return FakeHttpServer::Answer("OK", 404, "Not Found"); },
       "HTTP status 404"},
      {"redirect is not followed",
       [] {
         return std::string(
             "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\n"
             "Content-Length: 0\r\nConnection: close\r\n\r\n");
       },
       "HTTP status 302"},
      {"garbage instead of HTTP", [] { return std::string("\x01\x02 this is no answer\r\n\r\n"); },
       ""},
      {"closed without a word", [] { return std::string(); }, ""},
      {"body over the cap, length announced",
       [cap] { return FakeHttpServer::Answer(std::string(cap + 1, 'x')); }, "larger than 262144"},
      {"body over the cap, length unknown",
       [cap] { return FakeHttpServer::AnswerUntilClose(std::string(4 * cap, 'x')); },
       "larger than 262144"},
      {"no answer before the time-out", [] { return std::optional<std::string>(); }, "Timeout"},
  };
  // Starts from the default limits and changes the time-out alone, so the size cap read above
  // still holds.
  HttpLimits limits;
  limits.total_timeout_ms = 300;  // the silent server would otherwise hold the suite 15 s
  Http::SetLimits(limits);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own server. The reply captures the case by reference, which is sound
    // because the server ends with the loop round, before the case does.
    FakeHttpServer server([&c](const FakeHttpServer::Request&) { return c.reply(); });
    HttpRequest request = Http::Get(server.base_address() + "x");
    const HttpResult result = Finish(request);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.text.empty());
    EXPECT_NE(result.error.find(c.error_part), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("GET http://127.0.0.1:"), std::string::npos)
        << "the error names the request: " << result.error;
  }
  EXPECT_EQ(Http::activeCount(), 0);
}

// The answer announces no length, so the size has to be judged from the bytes received. Exactly
// 262144 must pass, while the failure table shows that one byte more is refused.
TEST_F(HttpTest, AnAnswerOfExactlyTheCapIsAccepted) {
  const std::string body(Http::limits().max_response_bytes, 'y');
  FakeHttpServer server(
      [&body](const FakeHttpServer::Request&) { return FakeHttpServer::AnswerUntilClose(body); });
  HttpRequest request = Http::Get(server.base_address());
  const HttpResult result = Finish(request);
  EXPECT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.text.size(), body.size());
}

// A client that spoke the file scheme could read a local file and succeed, so each of these must
// end in an error with no text.
TEST_F(HttpTest, OnlyHttpAndHttpsAreSpoken) {
  for (const char* url :
       {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://127.0.0.1/", "not an address"}) {
    SCOPED_TRACE(url);
    HttpRequest request = Http::Get(url);
    const HttpResult result = Finish(request);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.text.empty());
  }
}

TEST_F(HttpTest, NothingListeningIsATransportError) {
  int port = 0;
  {
    // Started just to obtain a port number; the block ends the server, so the request meets a port
    // that nobody listens on.
    FakeHttpServer gone([](const FakeHttpServer::Request&) { return std::string(); });
    port = gone.port();
  }
  HttpRequest request = Http::Get("http://127.0.0.1:" + std::to_string(port) + "/");
  const HttpResult result = Finish(request);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find("Couldn't connect"), std::string::npos) << result.error;
}

TEST_F(HttpTest, DroppingARequestCancelsItsTransfer) {
  FakeHttpServer server(
      [](const FakeHttpServer::Request&) { return std::optional<std::string>(); });
  {
    HttpRequest request = Http::Get(server.base_address());
    // Waits until the server holds the request, so that leaving the block drops a transfer that is
    // really under way.
    ASSERT_TRUE(PollUntil([&] { return server.requests().size() == 1; }));
    EXPECT_FALSE(request.done());
    EXPECT_EQ(Http::activeCount(), 1);
  }
  // Checked without polling: the drop itself must remove the transfer. The server notices the
  // closed connection later, hence the wait that follows.
  EXPECT_EQ(Http::activeCount(), 0);
  EXPECT_TRUE(PollUntil([&] { return server.closedByClient() == 1; }))
      << "the connection is closed, not left hanging";
}

TEST_F(HttpTest, CancelEndsTheRequestWithAnError) {
  FakeHttpServer server(
      [](const FakeHttpServer::Request&) { return std::optional<std::string>(); });
  HttpRequest request = Http::Get(server.base_address());
  // No poll comes between Get and Cancel, so the request must count as done at once, with its
  // error already set.
  request.Cancel();
  EXPECT_TRUE(request.done());
  EXPECT_NE(request.result().error.find("cancelled"), std::string::npos);
  EXPECT_EQ(Http::activeCount(), 0);
}

// Routines await requests inside the app's frame loop.
class Fetcher : public Component {
 public:
  std::string url;
  std::optional<HttpResult> answer;
  bool resumed_on_main_thread = false;
  std::thread::id main_thread;

  // The request is a temporary that lives in the suspended coroutine until the await ends.
  // Destroying the routine therefore destroys the request too. The answer is stored last because
  // the test waits for it and then reads the thread flag.
  Routine Fetch() {
    HttpResult result = co_await Http::Get(url);
    resumed_on_main_thread = std::this_thread::get_id() == main_thread;
    answer = std::move(result);
  }
};

class HttpRoutineTest : public HttpTest {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fullpull-http-XXXXXX").string();
    // mkdtemp writes the unique name over the X characters in place, so it needs a writable
    // string, and pattern holds the real folder afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    SceneManager::Reset();
    // The builder sets fetcher_ when the scene is built, which happens during Init; the pointer is
    // null until then and must not be used earlier.
    SceneManager::Register("HttpTest", [this](Scene& scene) {
      fetcher_ = scene.CreateGameObject("Fetcher")->AddComponent<Fetcher>();
    });
    AppOptions options;
    options.headless = true;
    options.seed = 1;
    options.data_dir = dir_;
    options.first_scene = "HttpTest";
    options.log_to_stderr = false;
    app_ = std::make_unique<App>(options);
    ASSERT_TRUE(app_->Init());
    fetcher_->main_thread = std::this_thread::get_id();
  }
  void TearDown() override {
    // The app goes first, while its data folder still exists. The base TearDown is called by hand
    // because this override replaces it, and it comes last, when no routine can still own a
    // request.
    app_.reset();
    std::filesystem::remove_all(dir_);
    HttpTest::TearDown();
  }

  bool RunFramesUntil(const std::function<bool()>& done) {
    return test::RunFramesUntil(*app_, done);
  }

  std::filesystem::path dir_;
  std::unique_ptr<App> app_;
  Fetcher* fetcher_ = nullptr;
};

TEST_F(HttpRoutineTest, AnAwaitedRequestResumesTheRoutineWithItsResultOnTheMainThread) {
  FakeHttpServer server(
      [](const FakeHttpServer::Request&) { return FakeHttpServer::Answer("OK"); });
  fetcher_->url = server.base_address();
  fetcher_->StartRoutine(fetcher_->Fetch());
  // Frames are run instead of calling Http::Poll, which shows that the app's own loop moves the
  // transfer and resumes the routine.
  ASSERT_TRUE(RunFramesUntil([&] { return fetcher_->answer.has_value(); }));
  EXPECT_TRUE(fetcher_->answer->ok()) << fetcher_->answer->error;
  EXPECT_EQ(fetcher_->answer->text, "OK");
  EXPECT_TRUE(fetcher_->resumed_on_main_thread);
}

TEST_F(HttpRoutineTest, DestroyingTheOwnerCancelsTheRequestItsRoutineWaitsFor) {
  FakeHttpServer server(
      [](const FakeHttpServer::Request&) { return std::optional<std::string>(); });
  fetcher_->url = server.base_address();
  fetcher_->StartRoutine(fetcher_->Fetch());
  ASSERT_TRUE(RunFramesUntil([&] { return server.requests().size() == 1; }));
  ASSERT_EQ(Http::activeCount(), 1);

  // The component goes with its object, so fetcher_ must not be used after the next frame. That
  // frame carries out the destruction, which frees the routine and the request it holds; further
  // frames give the server time to see the connection close.
  Destroy(&fetcher_->gameObject());
  app_->RunFrames(1);
  EXPECT_EQ(Http::activeCount(), 0);
  EXPECT_TRUE(RunFramesUntil([&] { return server.closedByClient() == 1; }));
}

}  // namespace
}  // namespace fp
