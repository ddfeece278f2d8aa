/*
 * Copies text through one replaceable writer function and remembers the last result; both live in
 * function statics, so all callers share them.
 */
#include "engine/platform/clipboard.h"

#include "engine/core/log.h"

#include <SDL.h>

#include <utility>

namespace fp {

bool Clipboard::SetText(std::string_view text) {
  // Writers take a std::string, and SDL's c_str() needs an ending null, which a string_view may
  // lack.
  const std::string copy(text);
  const Writer& writer = CurrentWriter();
  const bool copied = writer && writer(copy);
  if (!copied) Log::Warning("Clipboard: could not copy the text");
  Copied() = copied ? copy : std::string();
  return copied;
}

const std::string& Clipboard::LastCopied() {
  return Copied();
}

void Clipboard::SetWriter(Writer writer) {
  CurrentWriter() = std::move(writer);
}

void Clipboard::UseSystemClipboard() {
  SetWriter([](const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    Log::Warning(std::string("Clipboard: ") + SDL_GetError());
    return false;
  });
}

Clipboard::Writer& Clipboard::CurrentWriter() {
  static Writer writer;
  return writer;
}

std::string& Clipboard::Copied() {
  static std::string copied;
  return copied;
}

}  // namespace fp
