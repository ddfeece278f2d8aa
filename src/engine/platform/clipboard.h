#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace fp {

// The desktop's clipboard, for text the player may want to paste elsewhere (an address the
// game could not open). A window installs the system's clipboard while it is open; without
// one (headless runs, tests) copying does nothing and says it could not.
class Clipboard {
 public:
  // Puts the text on the clipboard; false when there is no clipboard or it refused the text.
  using Writer = std::function<bool(const std::string& text)>;

  static bool SetText(std::string_view text);
  // What the last SetText copied ("" when it could not): a test reads it.
  static const std::string& LastCopied();

  // An empty writer goes back to having no clipboard.
  static void SetWriter(Writer writer);
  // SDL's clipboard; needs SDL's video started (an open window).
  static void UseSystemClipboard();

 private:
  static Writer& CurrentWriter();
  static std::string& Copied();
};

}  // namespace fp
