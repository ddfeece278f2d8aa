/*
 * Keeps int and bool values by key in memory, tells subscribers of loads, saves and sign-in
 * changes, and stores the values in one TOML file per profile folder. Once both events have a
 * subscriber, OnListening runs and may sign in, and signing in may load the file. Load and
 * RequestSave both merge by write stamp, the later write winning, and a save then replaces the
 * file as a whole. Handlers sit in a list that subscriptions refer to weakly, so a subscription
 * may outlive its service.
 */
#include "engine/platform/cloud_save.h"

#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/platform/settings.h"

#include <fcntl.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace fp {

// One id counter serves both lists, so an id names one handler and Remove need not know its kind.
// Ids start at 1; a cancelled or moved-from subscription holds 0, which matches nothing.
struct CloudListeners {
  uint64_t next_id = 1;
  std::vector<std::pair<uint64_t, CloudSave::NewValuesHandler>> new_values;
  std::vector<std::pair<uint64_t, CloudSave::SignInHandler>> sign_in;

  // The pointer leads into the vector, so it holds only until a handler is added or removed.
  template <typename Handler>
  const Handler* Find(const std::vector<std::pair<uint64_t, Handler>>& list, uint64_t id) const {
    for (const auto& [handler_id, handler] : list)
      if (handler_id == id) return &handler;
    return nullptr;
  }
  bool Has(uint64_t id) const { return Find(new_values, id) || Find(sign_in, id); }
  void Remove(uint64_t id) {
    std::erase_if(new_values, [id](const auto& entry) { return entry.first == id; });
    std::erase_if(sign_in, [id](const auto& entry) { return entry.first == id; });
  }
};

namespace {

// Calls each handler that was subscribed when the event began and is still subscribed when
// its turn comes. The handler is copied before the call, so cancelling it from inside does
// not destroy the function that is running.
template <typename Handler, typename... Args>
void Dispatch(const std::shared_ptr<CloudListeners>& listeners,
              std::vector<std::pair<uint64_t, Handler>> CloudListeners::*list, Args&&... args) {
  std::shared_ptr<CloudListeners> keep = listeners;  // a handler may replace the service
  // The ids are taken first because handlers may change the list while it is being walked. With
  // handlers 1, 2 and 3, if 1 cancels 2 and subscribes 4, this event still calls 1 and 3 but
  // neither 2 nor 4.
  std::vector<uint64_t> ids;
  for (const auto& entry : (*keep).*list) ids.push_back(entry.first);
  for (uint64_t id : ids) {
    const Handler* found = keep->Find((*keep).*list, id);
    if (!found) continue;
    Handler handler = *found;
    // The arguments are passed on without forwarding, since a handler that moved from them would
    // leave nothing for the next.
    handler(args...);
  }
}

std::unique_ptr<CloudSave>& Installed() {
  static std::unique_ptr<CloudSave> installed;
  return installed;
}

}  // namespace

// ---------------------------------------------------------- CloudSubscription ----

CloudSubscription::CloudSubscription(CloudSubscription&& other) noexcept
    : listeners_(std::move(other.listeners_)), id_(std::exchange(other.id_, 0)) {}

// The handler held so far is cancelled before the new one is taken over. Without the self check,
// assigning a subscription to itself would cancel it.
CloudSubscription& CloudSubscription::operator=(CloudSubscription&& other) noexcept {
  if (this != &other) {
    Cancel();
    listeners_ = std::move(other.listeners_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

CloudSubscription::~CloudSubscription() {
  Cancel();
}

// When the service and its list are gone there is nothing to remove, and a repeated call does
// nothing.
void CloudSubscription::Cancel() {
  if (auto listeners = listeners_.lock()) listeners->Remove(id_);
  listeners_.reset();
  id_ = 0;
}

bool CloudSubscription::active() const {
  auto listeners = listeners_.lock();
  return listeners && listeners->Has(id_);
}

// ------------------------------------------------------------------ CloudSave ----

CloudSave::CloudSave() : listeners_(std::make_shared<CloudListeners>()) {}

CloudSave::~CloudSave() = default;

// The handler is in the list before CheckListening runs, and that can sign in and load at once. So
// it may be called before the caller has received the subscription.
CloudSubscription CloudSave::SubscribeNewValues(NewValuesHandler handler) {
  const uint64_t id = listeners_->next_id++;
  listeners_->new_values.emplace_back(id, std::move(handler));
  CloudSubscription subscription(listeners_, id);
  CheckListening();
  return subscription;
}

CloudSubscription CloudSave::SubscribeSignInChanged(SignInHandler handler) {
  const uint64_t id = listeners_->next_id++;
  listeners_->sign_in.emplace_back(id, std::move(handler));
  CloudSubscription subscription(listeners_, id);
  CheckListening();
  return subscription;
}

void CloudSave::NotifyNewValues(const std::vector<std::string>& changed_keys) {
  Dispatch(listeners_, &CloudListeners::new_values, changed_keys);
}

void CloudSave::NotifySignInChanged(bool signed_in) {
  Dispatch(listeners_, &CloudListeners::sign_in, signed_in);
}

// Runs OnListening once in the life of the service, when both kinds of event have a handler, in
// whichever order they came. The flag is set before the call, so a handler that subscribes from
// inside cannot start it again.
void CloudSave::CheckListening() {
  if (listening_reported_ || listeners_->new_values.empty() || listeners_->sign_in.empty()) return;
  listening_reported_ = true;
  OnListening();
}

CloudSave& CloudSave::Current() {
  static NullCloudSave null_service;
  return Installed() ? *Installed() : null_service;
}

// Destroys the service installed before, so references from Current() to it end here. A null
// pointer brings back the null service.
void CloudSave::SetCurrent(std::unique_ptr<CloudSave> service) {
  Installed() = std::move(service);
}

// ------------------------------------------------------------ FolderCloudSave ----

namespace {

constexpr size_t kMaxProfileLength = 32;
constexpr std::string_view kProfileFileName = "cloud_save.toml";

// Wall-clock time, not a steady clock, because stamps are stored and compared across runs and
// devices.
int64_t SystemMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string DefaultProfile() {
  const char* user = std::getenv("USER");
  std::string name = user ? user : "";
  return FolderCloudSave::IsValidProfileName(name) ? name : "player";
}

// Writes `text` to `partial`, syncs it, renames it over `file` and syncs the folder, so that
// after a power cut the file is either the old one or the whole new one. False with `problem`
// set (and `partial` removed) on any failure.
bool ReplaceDurably(const std::filesystem::path& file, const std::filesystem::path& partial,
                    const std::string& text, std::string* problem) {
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *problem = "cannot write " + partial.string() + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  // write may take only part of the text: if 6 of 10 bytes went out, the next call starts at byte
  // 6 with 4 left. An interrupted call is repeated; a result of 0 counts as failure, so the loop
  // cannot spin.
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  // Saved at once, since close may overwrite errno before the message is built.
  const int saved_errno = errno;
  // close stands first in the condition so that the descriptor is released even when writing
  // failed.
  ok = ::close(fd) == 0 && ok;
  std::error_code error;
  if (!ok) {
    *problem = "cannot write " + partial.string() + ": " + std::strerror(saved_errno);
    std::filesystem::remove(partial, error);
    return false;
  }
  std::filesystem::rename(partial, file, error);
  if (error) {
    *problem = "cannot replace " + file.string();
    std::filesystem::remove(partial, error);
    return false;
  }
  // The rename is a change of the folder; until the folder is synced it can be lost.
  const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace

// Fills in the two callbacks when they are empty, so Write and SignIn can call them unchecked.
FolderCloudSave::FolderCloudSave(Options options) : options_(std::move(options)) {
  if (!options_.clock) options_.clock = SystemMilliseconds;
  if (!options_.choose_profile) options_.choose_profile = DefaultProfile;
}

// The name becomes a folder name, so separators and a leading dot are refused: "p-2" passes, "a/b"
// and ".." do not. The length limit is inclusive.
bool FolderCloudSave::IsValidProfileName(std::string_view name) {
  if (name.empty() || name.size() > kMaxProfileLength || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           ch == '-' || ch == '_' || ch == '.';
  });
}

std::filesystem::path FolderCloudSave::FolderFromSettings(const Settings& settings) {
  const std::string folder = settings.Text("cloud_folder");
  if (folder.empty()) return DefaultDataDir() / "cloud";
  if (folder.starts_with("~/")) {
    // With HOME as /home/p1, "~/saves" gives /home/p1/saves. Both characters are cut off because
    // appending "/saves" would replace the home path. Without HOME the text is used as written.
    if (const char* home = std::getenv("HOME"); home && *home)
      return std::filesystem::path(home) / folder.substr(2);
  }
  return folder;
}

std::filesystem::path FolderCloudSave::ProfileFile() const {
  return options_.folder / profile_ / kProfileFileName;
}

void FolderCloudSave::OnListening() {
  if (options_.auto_sign_in) SignIn();
}

void FolderCloudSave::SignIn() {
  const std::string chosen = options_.choose_profile();
  if (!SignInAs(chosen))
    Log::Warning("cloud save: \"" + chosen + "\" is not a profile name; not signed in");
}

bool FolderCloudSave::SignInAs(std::string_view profile) {
  if (!IsValidProfileName(profile)) return false;
  // Another profile's values must not mix with this one's, so they are dropped, as are values set
  // before the first sign-in. Signing in again under the same name keeps them.
  if (profile_ != profile) values_.clear();
  profile_ = std::string(profile);
  Log::Info("cloud save: signed in as " + profile_);
  NotifySignInChanged(true);
  // A handler may have signed out during the notification, so the state is asked again before
  // loading.
  if (options_.auto_load && IsSignedIn()) Load();
  return true;
}

// Values not yet saved are dropped with the profile. Both are cleared before the event, so
// handlers already see the signed-out state.
void FolderCloudSave::SignOut() {
  if (!IsSignedIn()) return;
  profile_.clear();
  values_.clear();
  NotifySignInChanged(false);
}

// A key holding a bool reads as 0, just like a missing key; GetBool likewise gives false for an
// int. Find tells these cases apart.
int FolderCloudSave::GetInt(std::string_view key) const {
  const auto found = values_.find(key);
  return found == values_.end() || found->second.is_bool ? 0
                                                         : static_cast<int>(found->second.number);
}

bool FolderCloudSave::GetBool(std::string_view key) const {
  const auto found = values_.find(key);
  return found != values_.end() && found->second.is_bool && found->second.number != 0;
}

std::optional<CloudValue> FolderCloudSave::Find(std::string_view key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return CloudValue{found->second.number, found->second.is_bool};
}

void FolderCloudSave::SetInt(std::string_view key, int value) {
  Write(key, value, false);
}

void FolderCloudSave::SetBool(std::string_view key, bool value) {
  Write(key, value ? 1 : 0, true);
}

// Stamps never repeat or run backwards on one device, so of two writes here the later wins
// even within one millisecond or after the clock is set back.
void FolderCloudSave::Write(std::string_view key, int64_t number, bool is_bool) {
  // If the last stamp is 1000 and the clock still says 1000, this write gets 1001; if the clock
  // then falls back to 400, the next gets 1002.
  last_stamp_ = std::max(options_.clock(), last_stamp_ + 1);
  Value& value = values_[std::string(key)];
  value = {number, is_bool, last_stamp_};
}

// A missing file is a success with `exists` false, so a first save can go on. False means that the
// file's state or contents could not be read.
bool FolderCloudSave::ReadFile(Values* out, bool* exists, std::string* problem) const {
  std::error_code error;
  const std::filesystem::path file = ProfileFile();
  *exists = std::filesystem::exists(file, error);
  if (!*exists) return !error || (*problem = error.message(), false);
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    *problem = "cannot read " + file.string();
    return false;
  }
  toml::table root;
  try {
    root = toml::parse(text.str(), file.string());
  } catch (const toml::parse_error& parse_error) {
    *problem =
        file.string() + " is not a cloud save file: " + std::string(parse_error.description());
    return false;
  }
  const toml::table* written = root["written"].as_table();
  // A value without a stamp counts as written at 0, so it loses to one with a positive stamp.
  auto stamp_of = [written](std::string_view key) -> int64_t {
    return written ? (*written)[key].value_or<int64_t>(0) : 0;
  };
  if (const toml::table* ints = root["ints"].as_table()) {
    for (auto&& [key, node] : *ints)
      if (const auto number = node.value<int64_t>())
        (*out)[std::string(key.str())] = {*number, false, stamp_of(key.str())};
  }
  // Read after the ints, so a key found in both tables ends up as a bool.
  if (const toml::table* bools = root["bools"].as_table()) {
    for (auto&& [key, node] : *bools)
      if (const auto flag = node.value<bool>())
        (*out)[std::string(key.str())] = {*flag ? 1 : 0, true, stamp_of(key.str())};
  }
  return true;
}

bool FolderCloudSave::Load() {
  if (!IsSignedIn()) return false;
  Values stored;
  bool exists = false;
  std::string problem;
  if (!ReadFile(&stored, &exists, &problem)) {
    Log::Error("cloud save: " + problem);
    return false;
  }
  if (!exists) {
    Log::Info("cloud save: nothing stored yet for " + profile_);
    return false;
  }
  std::vector<std::string> changed;
  for (auto& [key, value] : stored) {
    auto mine = values_.find(key);
    // Equal stamps keep the value in memory. With 500 here, a stored 500 is skipped and a stored
    // 501 is taken, but its key is reported only if the number or type differs.
    if (mine != values_.end() && mine->second.written >= value.written) continue;
    if (mine == values_.end() || mine->second.number != value.number ||
        mine->second.is_bool != value.is_bool)
      changed.push_back(key);
    values_[key] = value;
    // Lets a later write here beat the loaded value even if another device's clock runs ahead:
    // after loading stamp 9000, a write at 5000 gets 9001.
    last_stamp_ = std::max(last_stamp_, value.written);
  }
  // Sent even when nothing changed, with an empty list.
  NotifyNewValues(changed);
  return true;
}

// An unreadable file stops the save, since replacing it would lose whatever it holds.
void FolderCloudSave::RequestSave() {
  if (!IsSignedIn()) throw CloudSaveError("not signed in");
  Values stored;
  bool exists = false;
  std::string problem;
  if (!ReadFile(&stored, &exists, &problem)) throw CloudSaveError(problem + "; left as it is");
  // Takes in what another device saved meanwhile, which the new file would otherwise drop. With
  // key a at 500 here, and a at 700 and b at 300 in the file, both come from the file.
  for (auto& [key, value] : stored) {
    auto mine = values_.find(key);
    if (mine == values_.end() || mine->second.written < value.written) values_[key] = value;
  }

  toml::table ints, bools, written;
  for (const auto& [key, value] : values_) {
    if (value.is_bool)
      bools.insert(key, value.number != 0);
    else
      ints.insert(key, value.number);
    // Stamps go under the same key in a table of their own, where ReadFile looks them up.
    written.insert(key, value.written);
  }
  toml::table root;
  root.insert("ints", std::move(ints));
  root.insert("bools", std::move(bools));
  root.insert("written", std::move(written));

  const std::filesystem::path file = ProfileFile();
  // The partial file lies in the same folder because a rename cannot cross file systems.
  std::filesystem::path partial = file;
  partial += ".partial";
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error)
    throw CloudSaveError("cannot make " + file.parent_path().string() + ": " + error.message());
  std::ostringstream text;
  text << "# Full Pull cloud save: values by key, each with the time (ms since 1970) it was\n"
          "# last written. Of two copies of a value the later write wins.\n"
       << root << "\n";
  if (!ReplaceDurably(file, partial, text.str(), &problem)) throw CloudSaveError(problem);
  // Every key is reported, changed or not. The keys are copied first, as a handler may set values
  // and so alter the map.
  std::vector<std::string> keys;
  for (const auto& entry : values_) keys.push_back(entry.first);
  NotifyNewValues(keys);
}

}  // namespace fp
