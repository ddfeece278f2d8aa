#pragma once

#include "engine/core/log.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace fp {

// Opens web addresses in the system browser. Open() checks the address and hands it to the
// current opener. Until the app installs one the opener does nothing, so headless runs and
// tests never start a browser; a windowed app calls UseDesktopOpener(), a test installs a
// recorder with SetOpener().
class Browser {
 public:
  using Opener = std::function<void(const std::string& url)>;

  // Only http:// and https:// addresses (scheme in any case) made of the characters an
  // address may hold unencoded are handed over. Anything else (spaces, controls, double
  // quotes, backslashes, any of <>^`{|}, bytes beyond ASCII) is refused with a log line.
  // Returns whether the address was handed over.
  static bool Open(std::string_view url) {
    if (!IsWebAddress(url)) {
      Log::Warning("Browser: not an http(s) address, not opened: " + Printable(url));
      return false;
    }
    const Opener& opener = CurrentOpener();
    if (opener) opener(std::string(url));
    return true;
  }

  // The addresses that could not be opened since the last call, oldest first: the desktop's
  // opener was missing, or it ended with a failure (no browser to hand the address to).
  // Openers still running are left for a later call.
  static std::vector<std::string> TakeFailures() {
    std::vector<Child>& started = StartedChildren();
    std::erase_if(started, [](const Child& child) {
      int status = 0;
      const pid_t done = waitpid(child.pid, &status, WNOHANG);
      if (done == 0) return false;
      if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ReportFailure(child.url);
      return true;
    });
    std::vector<std::string> failures;
    failures.swap(Failures());
    return failures;
  }
  // An opener tells of an address it could not open.
  static void ReportFailure(const std::string& url) {
    Log::Warning("Browser: could not open " + Printable(url));
    Failures().push_back(url);
  }

  // An empty opener goes back to the one that does nothing.
  static void SetOpener(Opener opener) { CurrentOpener() = std::move(opener); }
  static void UseDesktopOpener() { SetOpener(OpenWithDesktop); }

  static bool IsWebAddress(std::string_view url) {
    auto starts_with = [url](std::string_view scheme) {
      if (url.size() <= scheme.size()) return false;
      for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
      return true;
    };
    if (!starts_with("http://") && !starts_with("https://")) return false;
    return std::all_of(url.begin(), url.end(), IsAddressChar);
  }

  // Starts the desktop's opener "xdg-open" with the address as its one argument, straight
  // from an argument vector (no shell sees the address), and does not wait for it; its end
  // is looked at by TakeFailures.
  static void OpenWithDesktop(const std::string& url) { OpenWith("xdg-open", url); }
  // The same with another program (a test's stand-in for a desktop without a browser).
  static void OpenWith(const std::string& opener, const std::string& url) {
    std::string program = opener;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ);
    if (error != 0) {
      Log::Warning("Browser: could not start " + opener + ": " + std::strerror(error));
      ReportFailure(url);
      return;
    }
    StartedChildren().push_back({pid, url});
  }

 private:
  static Opener& CurrentOpener() {
    static Opener opener;
    return opener;
  }
  struct Child {
    pid_t pid;
    std::string url;
  };
  static std::vector<Child>& StartedChildren() {
    static std::vector<Child> children;
    return children;
  }
  static std::vector<std::string>& Failures() {
    static std::vector<std::string> failures;
    return failures;
  }
  // Letters, digits, "-._~", the reserved ":/?#[]@!$&'()*+,;=" and "%" of escapes.
  static bool IsAddressChar(char ch) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
      return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(ch) != std::string_view::npos;
  }
  // Keeps a refused address readable in one log line.
  static std::string Printable(std::string_view text) {
    std::string out;
    for (char ch : text.substr(0, 200)) {
      const auto byte = static_cast<unsigned char>(ch);
      out += byte < 0x20 || byte == 0x7f ? '?' : ch;
    }
    return out;
  }
};

}  // namespace fp
