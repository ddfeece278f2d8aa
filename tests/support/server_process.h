#pragma once

// The reference server as its operator runs it, for tests: the fullpull-server executable
// (FULLPULL_SERVER_EXE, defined by the test target) as a child process with an argument
// vector and no shell, on a loopback port the system picks.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace fp::test {

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts the server executable with an argument vector (no shell); its stdout and stderr go
// to `output`. Returns the child's pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& arguments, const std::filesystem::path& output) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(FULLPULL_SERVER_EXE));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int failed =
      posix_spawn(&pid, FULLPULL_SERVER_EXE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

// Runs a subcommand to its end; its exit status, or -1.
inline int RunServerCommand(const std::vector<std::string>& arguments,
                            const std::filesystem::path& output) {
  const pid_t pid = Spawn(arguments, output);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The server as a player runs it; stopped with SIGTERM when the test ends, however it ends.
class ServerProcess {
 public:
  bool Start(const std::filesystem::path& db, const std::filesystem::path& settings,
             const std::filesystem::path& log) {
    return StartOn("sqlite:" + db.string(), settings, log);
  }

  // The same on any store: "sqlite:FILE" or "redis://HOST:PORT/DB".
  bool StartOn(const std::string& store, const std::filesystem::path& settings,
               const std::filesystem::path& log) {
    log_ = log;
    pid_ = Spawn(
        {"--bind", "127.0.0.1", "--port", "0", "--store", store, "--settings", settings.string()},
        log);
    if (pid_ < 0) return false;
    // Port 0 lets the system pick a free port; the server names it in its first log line.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < give_up) {
      const std::string text = ReadFile(log);
      const size_t at = text.find("listening on 127.0.0.1:");
      if (at != std::string::npos && text.find(',', at) != std::string::npos) {
        port_ = std::atoi(text.c_str() + at + std::string_view("listening on 127.0.0.1:").size());
        return port_ > 0;
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // SIGTERM, then the exit status (-1 if it did not exit normally); once stopped, the same.
  int Stop() {
    if (pid_ < 0) return exit_status_;
    kill(pid_, SIGTERM);
    int status = 0;
    const pid_t waited = waitpid(pid_, &status, 0);
    pid_ = -1;
    exit_status_ = waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exit_status_;
  }

  ~ServerProcess() { Stop(); }

  int port() const { return port_; }
  std::string BaseAddress() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string log() const { return ReadFile(log_); }

 private:
  pid_t pid_ = -1;
  int exit_status_ = -1;
  int port_ = 0;
  std::filesystem::path log_;
};

}  // namespace fp::test
