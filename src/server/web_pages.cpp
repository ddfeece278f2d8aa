/*
 * Builds the HTML replies for browsers by joining strings: a common page frame, sections for
 * challenge lists and errors, and the paged leaderboard. A leaderboard request goes through Serve,
 * which checks the method, parses the query and looks in a cache shared under one mutex; on a miss
 * Build reads the store and lays out tabs, table and pager. Plain text is escaped at the point
 * where it enters the markup, while arguments named `content` are taken as finished HTML. The
 * table of totals ties together the query values, the titles and the units, and both the parser
 * and the links work from it.
 */
#include "server/web_pages.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace fp::server {
namespace {

// The game's look: dark slate panels, amber for what matters, DejaVu as in the game. Phone
// width first; wider screens get larger type. Numbers are tabular so columns line up.
constexpr std::string_view kStyle = R"css(
*{box-sizing:border-box}
html{background:#0b0e13;color:#f5f7fa;font:16px/1.45 "DejaVu Sans",Verdana,Arial,sans-serif;
-webkit-text-size-adjust:100%}
body{margin:0;min-height:100vh;display:flex;flex-direction:column}
a{color:#fab81f}
.bar{background:#0e1218;border-bottom:3px solid #fab81f;padding:12px 0}
.bar div{max-width:960px;margin:0 auto;padding:0 16px;display:flex;flex-wrap:wrap;gap:6px 18px;align-items:baseline}
.brand{font-weight:bold;letter-spacing:.14em;color:#fab81f;font-size:20px;text-decoration:none}
.bar a.link{color:#adb8c7;text-decoration:none}
main{width:100%;max-width:960px;margin:0 auto;padding:16px;flex:1}
h1{font-size:26px;line-height:1.2;margin:6px 0 14px}
h2{font-size:17px;color:#fab81f;margin:0 0 2px;text-transform:uppercase;letter-spacing:.07em}
section{background:#161c25;border:1px solid rgba(255,255,255,.14);border-radius:12px;
padding:14px 14px 10px;margin:0 0 16px}
p{margin:0 0 10px}
.note{color:#adb8c7}
.message{font-size:18px}
section.bad{border-color:#d9332a;border-left-width:6px}
section.good{border-color:#29a04a;border-left-width:6px}
table{width:100%;border-collapse:collapse;margin:4px 0}
th{text-align:left;color:#adb8c7;font-weight:normal;font-size:12px;text-transform:uppercase;
letter-spacing:.06em;padding:6px 8px;border-bottom:1px solid rgba(255,255,255,.18)}
td{padding:9px 8px;border-bottom:1px solid rgba(255,255,255,.07);overflow-wrap:anywhere}
tr:nth-child(even) td{background:rgba(255,255,255,.03)}
.num{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
.big{color:#fab81f;font-weight:bold}
.rank{width:3.5em;color:#adb8c7}
.top .rank{color:#fab81f;font-weight:bold}
.tabs{display:flex;flex-wrap:wrap;gap:8px;margin:0 0 14px}
.tabs a{padding:8px 14px;border-radius:8px;background:#38424f;color:#f5f7fa;text-decoration:none}
.tabs a[aria-current]{background:#fab81f;color:#121214;font-weight:bold}
.pager{display:flex;justify-content:space-between;gap:12px;align-items:center;flex-wrap:wrap}
.pager a{padding:8px 14px;border-radius:8px;background:#38424f;color:#f5f7fa;text-decoration:none}
footer{color:#6d7785;font-size:13px;text-align:center;padding:18px 16px}
@media (min-width:720px){html{font-size:18px}h1{font-size:34px}main{padding:24px}
.bar div{padding:0 24px}
section{padding:18px 20px 12px}}
)css";

// Names kept in the query of the leaderboard, with the title each is shown under.
struct TotalInfo {
  // Must agree with the row's position in kTotals, because Build finds the row by using this value
  // as an index.
  RankedTotal total;
  // Matched exactly, with case, against the value of "by", and written into links without escaping
  // or percent-encoding, so it must stay within letters, digits and underscores.
  std::string_view key;
  std::string_view title;
  std::string_view unit;
};
// The order sets three things: the first row is the default when the query names no total, the
// tabs follow it from left to right, and Build indexes it by the enumerator's value. A new or
// moved row has to keep that index right.
constexpr TotalInfo kTotals[] = {
    {RankedTotal::total_points, "total_points", "Total points", "points"},
    {RankedTotal::feet_pulled, "feet_pulled", "Feet pulled", "ft"},
    {RankedTotal::avg_pull, "avg_pull", "Average pull", "ft"},
};

// Only the first pages are served: the top 10,000 of each total. Deeper pages would cost the
// store a long walk down its index for each view.
constexpr int64_t kMaxPages = 200;
// Bounds the cache by entries, not bytes. The bound is needed because page numbers beyond
// kMaxPages are also answered with status 200 and stored, each under its own number.
constexpr size_t kMaxCachedPages = 256;

// 1234567 as "1,234,567".
std::string Grouped(int64_t value) {
  // Working on the text instead of the number avoids negating the value, which would overflow for
  // the smallest int64_t.
  const std::string text = std::to_string(value);
  const size_t first = text.starts_with('-') ? 1 : 0;
  std::string out = text.substr(0, first);
  for (size_t i = first; i < text.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: with 7 digits that is before
    // the 2nd and the 5th. The test against `first` prevents a leading comma, so -123 does not
    // become "-,123".
    if (i > first && (text.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(text[i]);
  }
  return out;
}

// A positive page number of at most 9 digits; anything else is not a page.
std::optional<int64_t> PageNumber(std::string_view text) {
  // Nine digits at most also means that the parsed value cannot overflow and that the arithmetic
  // on pages stays small. Refusing a leading zero gives each page one spelling and rules out page
  // 0.
  if (text.empty() || text.size() > 9 || text[0] == '0' ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The defaults are the answer to an empty query: the first total, page 1. The pointer refers to a
// row of the static kTotals, so it stays valid after parsing.
struct LeaderboardQuery {
  const TotalInfo* total = &kTotals[0];
  int64_t page = 1;
};

// "by" and "page", each at most once, in any order; nothing else. The values need no
// percent-decoding: a valid one is letters, underscores or digits.
std::optional<LeaderboardQuery> ParseLeaderboardQuery(std::string_view query,
                                                      std::string* problem) {
  LeaderboardQuery parsed;
  bool seen_by = false, seen_page = false;
  while (!query.empty()) {
    // find gives npos when there is no further '&', and the minimum turns that into the end of the
    // text. For "by=avg_pull&page=2" the first pair ends at 11 and 12 characters are removed,
    // leaving "page=2".
    const size_t end = std::min(query.find('&'), query.size());
    const std::string_view pair = query.substr(0, end);
    query.remove_prefix(std::min(end + 1, query.size()));
    // Doubled, leading or trailing '&' signs are tolerated.
    if (pair.empty()) continue;
    const size_t equals = std::min(pair.find('='), pair.size());
    const std::string_view name = pair.substr(0, equals);
    // A name without '=' gets an empty value, which then fails as an unknown total or a bad page.
    const std::string_view value = pair.substr(std::min(equals + 1, pair.size()));
    // A second "by" fails this test and falls through to the last branch, so a repeated name is
    // refused instead of overriding the first; "page" works the same way.
    if (name == "by" && !seen_by) {
      seen_by = true;
      const auto* found = std::find_if(std::begin(kTotals), std::end(kTotals),
                                       [&](const TotalInfo& info) { return info.key == value; });
      if (found == std::end(kTotals)) {
        *problem =
            "There is no such leaderboard. Choose total points, feet pulled or average pull.";
        return std::nullopt;
      }
      parsed.total = found;
    } else if (name == "page" && !seen_page) {
      seen_page = true;
      const std::optional<int64_t> page = PageNumber(value);
      if (!page) {
        *problem = "A page is a whole number from 1 up.";
        return std::nullopt;
      }
      parsed.page = *page;
    } else {
      *problem = "The link is damaged.";
      return std::nullopt;
    }
  }
  return parsed;
}

std::string LeaderboardLink(const TotalInfo& total, int64_t page) {
  std::string link = "?by=" + std::string(total.key);
  // The link is placed inside an attribute, so the separator is written as an entity. Page 1 is
  // left out because the parser assumes it. Starting with '?' keeps the browser on the current
  // path.
  if (page > 1) link += "&amp;page=" + std::to_string(page);
  return link;
}

std::string Tabs(const TotalInfo& shown) {
  std::string tabs = "<nav class=\"tabs\" aria-label=\"Leaderboards\">\n";
  for (const TotalInfo& info : kTotals) {
    tabs += "<a href=\"" + LeaderboardLink(info, 1) + "\"";
    // Compares addresses, not keys, so `shown` must be a reference to a row of kTotals; a copy
    // would leave no tab marked.
    if (&info == &shown) tabs += " aria-current=\"page\"";
    tabs += ">" + std::string(info.title) + "</a>\n";
  }
  return tabs + "</nav>\n";
}

}  // namespace

// Escapes both kinds of quotes, so the result fits in element text and in quoted attributes. Call
// it once per value: a second pass would turn "&lt;" into "&amp;lt;". Bytes outside the five cases
// pass through unchanged, UTF-8 sequences included.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// The title is plain text and is escaped in both places it appears; `content` is inserted as it
// is, so the caller must have escaped the values in it.
std::string Page(std::string_view title, std::string_view content) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  page += HtmlEscape(title);
  page += "</title>\n<style>";
  page += kStyle;
  page +=
      "</style>\n</head>\n<body>\n<header class=\"bar\"><div>"
      "<a class=\"brand\" href=\"/leaderboard\">FULL PULL</a>"
      "<a class=\"link\" href=\"/leaderboard\">Leaderboard</a></div></header>\n<main>\n<h1>";
  page += HtmlEscape(title);
  page += "</h1>\n";
  page += content;
  page +=
      "</main>\n<footer>Full Pull, the truck and tractor pulling game</footer>\n"
      "</body>\n</html>\n";
  return page;
}

Reply HtmlReply(int status, std::string_view title, std::string_view content) {
  return Reply{.status = status,
               .content_type = "text/html; charset=utf-8",
               .body = Page(title, content),
               .last_of_exchange = true};
}

// The visitor sees only the reason, under a fixed title; `action` goes to the log alone. The
// reason must be plain text, since it is escaped here.
Reply HtmlError(int status, std::string_view action, std::string_view reason) {
  LogLine(std::string(action) + ": " + std::to_string(status) + " " + std::string(reason));
  return HtmlReply(
      status, "Full Pull challenges",
      "<section class=\"bad\"><p class=\"message\">" + HtmlEscape(reason) + "</p></section>\n");
}

// All text arguments are plain text and are escaped here. With no challenges, the `empty` sentence
// takes the place of the table and its header row.
std::string ChallengeSection(std::string_view heading, std::string_view note,
                             const std::vector<Challenge>& challenges, std::string_view empty) {
  std::string section = "<section>\n<h2>" + HtmlEscape(heading) + "</h2>\n<p class=\"note\">" +
                        HtmlEscape(note) + "</p>\n";
  if (challenges.empty()) return section + "<p>" + HtmlEscape(empty) + "</p>\n</section>\n";
  section += "<table>\n<tr><th>Class</th><th>Level</th><th class=\"num\">To beat</th></tr>\n";
  for (const Challenge& challenge : challenges) {
    section += "<tr><td>" + HtmlEscape(challenge.vehicle_class) + "</td><td>" +
               HtmlEscape(challenge.comp_level) + "</td><td class=\"num big\">" +
               HtmlEscape(Grouped(challenge.feet_pulled)) + " ft</td></tr>\n";
  }
  return section + "</table>\n</section>\n";
}

// Keeps the first four characters and capitalises ASCII letters: "3fa9c1" becomes "Puller 3FA9". A
// shorter id is used whole. Players whose ids begin alike get the same label, so it must not serve
// as a key.
std::string PlayerLabel(std::string_view device_id) {
  std::string label = "Puller ";
  for (char c : device_id.substr(0, 4))
    label.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
  return label;
}

Reply LeaderboardPages::Serve(std::string_view method, std::string_view query) const {
  if (method != "GET") {
    LogLine("leaderboard: 405 needs GET");
    return HtmlReply(405, "Leaderboard",
                     "<section class=\"bad\"><p class=\"message\">The leaderboard is read with "
                     "GET.</p></section>\n");
  }
  std::string problem;
  const std::optional<LeaderboardQuery> parsed = ParseLeaderboardQuery(query, &problem);
  if (!parsed) {
    LogLine("leaderboard: 400 " + problem);
    return HtmlReply(400, "Leaderboard",
                     "<section class=\"bad\"><p class=\"message\">" + HtmlEscape(problem) +
                         "</p><p><a href=\"/leaderboard\">Back to the leaderboard</a></p>"
                         "</section>\n");
  }
  // The key uses parsed values, so "page=1&by=feet_pulled" and "by=feet_pulled" share one entry.
  const auto key = std::make_pair(static_cast<int>(parsed->total->total), parsed->page);
  const auto now = std::chrono::steady_clock::now();
  // Held through Build as well, so requests that arrive together for an uncached page wait for the
  // first and then find its reply. The price is that store reads for this page type run one at a
  // time. `now` was taken before the wait and may be earlier than `made`; the negative age still
  // counts as fresh.
  std::lock_guard lock(mutex_);
  if (auto it = cache_.find(key); it != cache_.end() && now - it->second.made < cache_time_)
    return it->second.reply;
  Reply reply = Build(parsed->total->total, parsed->page);
  // Failures are not cached, so the next request tries the store again instead of repeating the
  // error for the whole cache time.
  if (reply.status != 200) return reply;
  if (cache_.size() >= kMaxCachedPages) {
    // Expired entries go first. If the cache is still full of fresh ones, all are dropped, which
    // costs some repeated queries but keeps the bound without tracking which entry was used last.
    std::erase_if(cache_,
                  [&](const auto& entry) { return now - entry.second.made >= cache_time_; });
    if (cache_.size() >= kMaxCachedPages) cache_.clear();
  }
  cache_[key] = Cached{now, reply};
  return reply;
}

Reply LeaderboardPages::Build(RankedTotal total, int64_t page) const {
  const TotalInfo& info = kTotals[static_cast<int>(total)];
  // Page 3 starts at offset 100.
  const int64_t offset = (std::min(page, kMaxPages + 1) - 1) * kLeaderboardPageSize;
  // Beyond the page limit no rows are wanted, but the number of holders still is, for the heading
  // and the pager; a limit of 0 asks for just that.
  const std::optional<LeaderboardPage> rows =
      page > kMaxPages ? store_.Leaderboard(total, 0, 0)
                       : store_.Leaderboard(total, offset, kLeaderboardPageSize);
  if (!rows) {
    return HtmlReply(503, "Leaderboard",
                     "<section class=\"bad\"><p class=\"message\">The leaderboard cannot be read "
                     "just now. Please try again later.</p></section>\n");
  }
  // Rounds up: 101 holders make 3 pages. An empty list still counts as 1 page, and 20,000 holders
  // would make 400 but are cut to 200.
  const int64_t pages = std::clamp<int64_t>(
      (rows->holders + kLeaderboardPageSize - 1) / kLeaderboardPageSize, 1, kMaxPages);
  std::string content = Tabs(info);
  content += "<section>\n<h2>" + std::string(info.title) + "</h2>\n<p class=\"note\">" +
             Grouped(rows->holders) + (rows->holders == 1 ? " player" : " players") +
             " ranked. Tied players share a place.</p>\n";
  if (rows->entries.empty()) {
    content += page > 1 ? "<p>This page is past the end of the list.</p>\n"
                        : "<p>Nobody is ranked yet.</p>\n";
  } else {
    content += "<table>\n<tr><th class=\"num\">Place</th><th>Player</th><th class=\"num\">" +
               std::string(info.title) + "</th></tr>\n";
    for (const LeaderboardEntry& entry : rows->entries) {
      // Goes by place, not by row, so four players tied for first are all highlighted.
      content += entry.rank <= 3 ? "<tr class=\"top\">" : "<tr>";
      content += "<td class=\"num rank\">" + Grouped(entry.rank) + "</td><td>" +
                 HtmlEscape(PlayerLabel(entry.device_id)) + "</td><td class=\"num big\">" +
                 Grouped(entry.value) + " " + std::string(info.unit) + "</td></tr>\n";
    }
    content += "</table>\n";
  }
  content += "</section>\n<nav class=\"pager\" aria-label=\"Pages\">";
  // From a page past the end this leads straight to the last real one: page 150 of 3 links to 3,
  // not 149. The empty span on page 1 keeps the label in the middle, since the pager spreads its
  // children across the width.
  content += page > 1 ? "<a href=\"" + LeaderboardLink(info, std::min(page - 1, pages)) +
                            "\">&larr; Better</a>"
                      : "<span></span>";
  content += page > pages
                 ? "<span class=\"note\">Past the last page, " + std::to_string(pages) + "</span>"
                 : "<span class=\"note\">Page " + std::to_string(page) + " of " +
                       std::to_string(pages) + "</span>";
  // Offered only while a later page exists within the limit, so following it from page to page
  // stops at the last.
  content += page < pages ? "<a href=\"" + LeaderboardLink(info, page + 1) + "\">Next &rarr;</a>"
                          : "<span></span>";
  content += "</nav>\n";
  return HtmlReply(200, "Leaderboard", content);
}

}  // namespace fp::server
