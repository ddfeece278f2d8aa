/*
 * Shows a panel with the address when a link could not be opened, and lets the player copy it.
 * AddBrowserNotice builds the widgets and hands them to a component on the parent; its Update
 * collects failures, shows the panel and counts down to hiding it. A new failure or a press of the
 * copy button restarts the countdown.
 */
#include "content/browser_notice.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/platform/browser.h"
#include "engine/platform/clipboard.h"
#include "engine/ui/palette.h"
#include "engine/ui/widgets.h"

#include <vector>

namespace fp {
namespace {

constexpr size_t kLineLength = 72;  // characters of the address a line holds
constexpr int kNoticeDepth = -60;   // above every screen of the garage and the track

}  // namespace

std::string BrowserFailureText(std::string_view url) {
  std::string text = "Could not open a browser: ";
  // The opening words take 26 characters, so an address of up to 46 shares their line. A longer
  // one starts on the next line: 100 characters become lines of 72 and 28.
  if (url.size() + text.size() <= kLineLength) return text + std::string(url);
  text += "\n";
  for (size_t at = 0; at < url.size(); at += kLineLength) {
    if (at > 0) text += "\n";
    text += std::string(url.substr(at, kLineLength));
  }
  return text;
}

void BrowserNotice::Update() {
  const std::vector<std::string> failures = Browser::TakeFailures();
  if (!failures.empty()) {
    address = failures.back();
    if (label) label->text = BrowserFailureText(address);
    // The old copy result belongs to the previous address.
    if (copy_status) copy_status->text.clear();
    if (panel) panel->SetActive(true);
    left_ = kShownSeconds;
  }
  if (left_ <= 0) return;
  // Unscaled time keeps the countdown independent of the game's time scale.
  left_ -= Time::unscaledDeltaTime;
  if (left_ <= 0 && panel) panel->SetActive(false);
}

void BrowserNotice::CopyAddress() {
  if (address.empty()) return;
  const bool copied = Clipboard::SetText(address);
  if (copy_status) copy_status->text = std::string(copied ? kCopiedText : kCopyFailedText);
  left_ = kShownSeconds;
}

BrowserNotice* AddBrowserNotice(GameObject& parent) {
  // The component sits on the parent, not the panel, so hiding the panel does not deactivate the
  // object whose Update must show it again.
  auto* notice = parent.AddComponent<BrowserNotice>();
  auto* panel = AddWidget<UIPanel>(parent, "BrowserNotice", {260, 110, 1400, 230});
  panel->anchor = UIWidget::Anchor::top;
  panel->background = {0.05f, 0.06f, 0.08f, 0.96f};
  panel->cornerRadius = 18;
  panel->depth = kNoticeDepth;
  auto* label = AddWidget<UILabel>(panel->gameObject(), "BrowserNoticeText", {290, 124, 1340, 150});
  label->anchor = UIWidget::Anchor::top;
  label->style = palette::Text(28, palette::kText, TextAlign::center, true);
  label->depth = kNoticeDepth - 1;
  // COPY under the address, and what it did beside it.
  auto* copy = AddWidget<UIButton>(panel->gameObject(), "BrowserNoticeCopy", {1480, 276, 160, 52});
  copy->anchor = UIWidget::Anchor::top;
  copy->label = "COPY";
  palette::StyleButton(*copy);
  copy->style = palette::Text(28, palette::kText, TextAlign::center, true);
  copy->cornerRadius = 12;
  copy->depth = kNoticeDepth - 1;
  // The button holds a plain pointer, so the notice must live as long as the button can be
  // pressed.
  copy->onClick = [notice] { notice->CopyAddress(); };
  auto* status =
      AddWidget<UILabel>(panel->gameObject(), "BrowserNoticeCopyStatus", {880, 276, 580, 52});
  status->anchor = UIWidget::Anchor::top;
  status->style = palette::Text(26, palette::kAccent, TextAlign::right, true);
  status->depth = kNoticeDepth - 1;
  panel->gameObject().SetActive(false);
  notice->panel = &panel->gameObject();
  notice->label = label;
  notice->copy_status = status;
  return notice;
}

}  // namespace fp
