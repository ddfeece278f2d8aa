#pragma once

// The app as the online clients see it on an installation's second run: the first-run
// records exist, the game server is a fake one on a loopback port, and the request cipher
// uses a key and IV of the tests' own.

#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/platform/app.h"
#include "engine/platform/http.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"

#include "../../support/fake_http_server.h"
#include "../../support/run_frames_until.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fp::test {

// The reference texts of the tests were computed for this key and IV with
// `openssl enc -des-ede3-cbc -nopad` on zero-filled input.
inline constexpr const char* kTestCipherKey = "FullPullTestKey_24bytes!";
inline constexpr const char* kTestCipherIv = "ivIVivIV";

// Answers by method, changeable while the server runs; nullopt leaves a request unanswered.
class ServerScript {
 public:
  void Set(std::optional<std::string> post, std::optional<std::string> get) {
    std::lock_guard<std::mutex> lock(mutex_);
    post_ = std::move(post);
    get_ = std::move(get);
  }
  std::optional<std::string> Reply(const FakeHttpServer::Request& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    return request.method == "POST" ? post_ : get_;
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> post_ = FakeHttpServer::Answer("");
  std::optional<std::string> get_ = FakeHttpServer::Answer("");
};

// `with_garage`: a GarageController is loaded beside the SceneController and named by its gc.
// The garage is built before the SceneController starts, so, as on a first run, it finds no
// device id and leaves every request to the test.
class OnlineCareerApp : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fullpull-online-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    server_ = std::make_unique<FakeHttpServer>(
        [this](const FakeHttpServer::Request& request) { return script_.Reply(request); });
  }

  void TearDown() override {
    app_.reset();
    server_.reset();
    Http::Reset();
    std::filesystem::remove_all(dir_);
  }

  void StartApp(bool with_garage) {
    SceneManager::Reset();
    SceneManager::Register("Career", [with_garage](Scene& scene) {
      if (with_garage) scene.CreateGameObject("Garage")->AddComponent<GarageController>();
      Instantiate(Resources::Load("SceneController"));
    });
    RegisterSceneControllerTemplate();
    AppOptions options;
    options.headless = true;
    options.seed = 1;
    options.data_dir = dir_;
    options.first_scene = "Career";
    options.log_to_stderr = false;
    app_ = std::make_unique<App>(options);
    ASSERT_TRUE(app_->Init());
    Settings settings = Settings::Current();
    settings.Override("game_server_base_address", server_->base_address(), "test");
    settings.Override("request_cipher_key", kTestCipherKey, "test");
    settings.Override("request_cipher_iv", kTestCipherIv, "test");
    ASSERT_TRUE(settings.ok());
    Settings::SetCurrent(std::move(settings));
    app_->RunFrames(1);
    sc_ = FindSceneController();
    ASSERT_NE(sc_, nullptr);
    ASSERT_TRUE(Prefs::HasKey("device_id"));
    if (!with_garage) return;
    GameObject* object = GameObject::Find("Garage");
    ASSERT_NE(object, nullptr);
    garage_ = object->GetComponent<GarageController>();
    garage_->sc = sc_;
    sc_->gc = garage_;
  }

  bool RunFramesUntil(const std::function<bool()>& done) {
    return test::RunFramesUntil(*app_, done);
  }

  // Starts `routine` on `owner` and waits until it, and every routine it started on the
  // SceneController, has ended.
  void RunToEnd(Component* owner, Routine routine) {
    const RoutineId id = owner->StartRoutine(std::move(routine));
    ASSERT_TRUE(
        RunFramesUntil([&] { return !owner->IsRoutineRunning(id) && sc_->routineCount() == 0; }));
  }

  int RequestsWith(std::string_view method) const {
    int count = 0;
    for (const FakeHttpServer::Request& request : server_->requests())
      count += request.method == method;
    return count;
  }

  std::filesystem::path dir_;
  ServerScript script_;
  std::unique_ptr<FakeHttpServer> server_;
  std::unique_ptr<App> app_;
  SceneController* sc_ = nullptr;
  GarageController* garage_ = nullptr;
};

}  // namespace fp::test
