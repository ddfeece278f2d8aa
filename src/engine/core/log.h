#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

enum class LogLevel { info, warning, error };

// The engine's log: plain lines to a file in the data folder and to stderr.
// Game code writes diagnostics here ("OOB!", "Wheel Broken"); players never see it.
// Lines are printable ASCII: text quoted from a file or a server may hold anything, so every
// other byte is written as \xNN and one entry is always one line.
class Log {
 public:
  static void Info(std::string_view line);
  static void Warning(std::string_view line);
  static void Error(std::string_view line);
  static void Write(LogLevel level, std::string_view line);

  // Lines are appended to this file from now on; an empty path closes it. A file opened also
  // gets the lines logged while none was open, so start-up problems are in the log too.
  static void OpenFile(const std::filesystem::path& path);
  static void CloseFile();
  static void SetEchoToStderr(bool echo);

  // `text` with every byte outside printable ASCII (0x20 to 0x7e) written as \xNN.
  static std::string Printable(std::string_view text);
};

// Collects every line logged while it exists, for tests. Captures nest.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;

 private:
  friend class Log;
  std::vector<std::string> lines_;
};

}  // namespace fp
