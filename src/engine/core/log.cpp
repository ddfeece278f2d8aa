/*
 * Turns every message into one line of printable text and hands it to stderr, the log file and the
 * live captures. All state sits in one LogState. Messages pass through Log::Write, which escapes
 * them; while no file is open it also holds them back, and OpenFile writes the held lines out
 * first.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace fp {
namespace {

// Lines written while no log file is open (content read before the app starts, say) are held,
// up to this many, and written at the top of the next file opened.
constexpr size_t kMaxEarlyLines = 1000;

struct LogState {
  std::ofstream file;
  bool echo = true;
  std::vector<LogCapture*> captures;
  std::vector<std::string> early;
};

LogState& State() {
  static LogState state;
  return state;
}

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::info:
      return "";
    case LogLevel::warning:
      return "warning: ";
    case LogLevel::error:
      return "error: ";
  }
  return "";
}

}  // namespace

void Log::Info(std::string_view line) {
  Write(LogLevel::info, line);
}
void Log::Warning(std::string_view line) {
  Write(LogLevel::warning, line);
}
void Log::Error(std::string_view line) {
  Write(LogLevel::error, line);
}

std::string Log::Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // A plain char may be signed; a byte such as 0xe9 would then be negative and index kHex out of
    // bounds.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7f) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out;
}

void Log::Write(LogLevel level, std::string_view line) {
  LogState& s = State();
  std::string text = std::string(Prefix(level)) + Printable(line);
  if (s.echo) std::cerr << text << '\n';
  // std::endl flushes after each line, so little is lost if the program stops abruptly.
  if (s.file.is_open())
    s.file << text << std::endl;
  else if (s.early.size() < kMaxEarlyLines)
    s.early.push_back(text);
  for (LogCapture* capture : s.captures) capture->lines_.push_back(text);
}

void Log::OpenFile(const std::filesystem::path& path) {
  LogState& s = State();
  s.file.close();
  if (path.empty()) return;
  s.file.open(path, std::ios::app);
  if (!s.file) {
    // No file is open at this point, so this warning joins the held lines while there is room, and
    // those lines stay for the next attempt.
    Warning("cannot open the log file " + path.string());
    return;
  }
  for (const std::string& line : s.early) s.file << line << '\n';
  s.file.flush();
  s.early.clear();
}

void Log::CloseFile() {
  State().file.close();
}

void Log::SetEchoToStderr(bool echo) {
  State().echo = echo;
}

LogCapture::LogCapture() {
  State().captures.push_back(this);
}

LogCapture::~LogCapture() {
  // Removal is by pointer, so captures may end in any order.
  std::erase(State().captures, this);
}

bool LogCapture::Contains(std::string_view fragment) const {
  for (const std::string& line : lines_)
    if (line.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace fp
