#pragma once

// A real redis-server for tests: on a free loopback port, in a temporary folder of its own with
// its own config file (append-only file, fsync on every write, no snapshots), stopped by its
// process id when the test ends. It can be killed and started again on the same files.
#include "server/redis_client.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace fp::test {

class RedisProcess {
 public:
  // With a password, Redis refuses every client that does not AUTH with it.
  explicit RedisProcess(std::string password = {}) : password_(std::move(password)) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fullpull-redis-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir_ = pattern;
  }
  ~RedisProcess() {
    Stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  RedisProcess(const RedisProcess&) = delete;
  RedisProcess& operator=(const RedisProcess&) = delete;

  // Starts Redis (on the same port and files when it ran before) and waits until it answers.
  bool Start() {
    if (dir_.empty()) return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (port_ == 0 || attempt > 0) port_ = FreePort();
      WriteConfig();
      const std::string config = (dir_ / "redis.conf").string();
      const std::string log = (dir_ / "redis.log").string();
      std::vector<char*> argv = {const_cast<char*>("redis-server"),
                                 const_cast<char*>(config.c_str()), nullptr};
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                       0644);
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
      const int failed =
          posix_spawnp(&pid_, "redis-server", &actions, nullptr, argv.data(), environ);
      posix_spawn_file_actions_destroy(&actions);
      if (failed) {
        pid_ = -1;
        return false;  // not installed: scripts/setup-deps.sh installs redis-server
      }
      if (WaitUntilAnswering()) return true;
      Kill();
      if (restarted_) return false;  // the port was known to be ours; something else is wrong
    }
    return false;
  }

  // Stops it as an operator would (SIGTERM), waiting for the exit.
  void Stop() { Signal(SIGTERM); }
  // Stops it without warning, as a crash or a power cut would.
  void Kill() { Signal(SIGKILL); }
  // Starts it again on the same port and files.
  bool Restart() {
    restarted_ = true;
    return Start();
  }

  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  std::string Address(int database = 0) const {
    return "redis://127.0.0.1:" + std::to_string(port_) + "/" + std::to_string(database);
  }
  const std::filesystem::path& dir() const { return dir_; }

  // One command on a connection of its own, for setting up and checking.
  std::optional<server::RedisReply> Command(const server::RedisCommand& command,
                                            int database = 0) const {
    std::string error;
    auto connection = server::RedisConnection::Connect(
        {.host = "127.0.0.1", .port = port_, .database = database, .password = password_}, &error);
    if (!connection) return std::nullopt;
    return connection->Command(command);
  }

 private:
  static int FreePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    close(probe);
    return port;
  }

  void WriteConfig() const {
    std::ofstream(dir_ / "redis.conf") << "bind 127.0.0.1\n"
                                       << "port " << port_ << "\n"
                                       << "dir " << dir_.string() << "\n"
                                       << "appendonly yes\n"
                                       << "appendfsync always\n"
                                       << "save \"\"\n"
                                       << "daemonize no\n"
                                       << "databases 16\n"
                                       << "loglevel warning\n";
    if (!password_.empty())
      std::ofstream(dir_ / "redis.conf", std::ios::app) << "requirepass " << password_ << "\n";
  }

  std::string password_;

  bool WaitUntilAnswering() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < give_up) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      const auto answer = Command({"PING"});
      if (answer && answer->value().Text() == "PONG") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  void Signal(int signal_number) {
    if (pid_ <= 0) return;
    kill(pid_, signal_number);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  bool restarted_ = false;
};

}  // namespace fp::test
