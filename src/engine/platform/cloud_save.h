#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

struct CloudListeners;
class Settings;

// What a cloud-save back end raises when a request cannot be carried out (not signed in, the
// store unreadable or unwritable). The caller reports it; the store is left as it was.
class CloudSaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A handle on one subscription to a CloudSave event. The subscription ends when the handle is
// destroyed or cancelled, so a component that keeps its handles as members can never be
// called after it is gone. Outliving the service is harmless: the handle just goes empty.
class CloudSubscription {
 public:
  CloudSubscription() = default;
  CloudSubscription(CloudSubscription&& other) noexcept;
  CloudSubscription& operator=(CloudSubscription&& other) noexcept;
  CloudSubscription(const CloudSubscription&) = delete;
  CloudSubscription& operator=(const CloudSubscription&) = delete;
  ~CloudSubscription();

  void Cancel();
  // True while the handler would still be called.
  bool active() const;

 private:
  friend class CloudSave;
  CloudSubscription(std::weak_ptr<CloudListeners> listeners, uint64_t id)
      : listeners_(std::move(listeners)), id_(id) {}

  std::weak_ptr<CloudListeners> listeners_;
  uint64_t id_ = 0;
};

// A value as the cloud holds it, before it is cut to an int or a bool.
struct CloudValue {
  int64_t number = 0;  // the integer, or 0/1 for a bool
  bool is_bool = false;
};

// The store's cloud-save service with player sign-in: integer and boolean values by key, kept
// in the cloud while the player is signed in. Back ends deliver their events on the main
// thread, between or inside frames, never while another step runs.
class CloudSave {
 public:
  using NewValuesHandler = std::function<void(const std::vector<std::string>& changed_keys)>;
  using SignInHandler = std::function<void(bool signed_in)>;

  CloudSave();
  virtual ~CloudSave();
  CloudSave(const CloudSave&) = delete;
  CloudSave& operator=(const CloudSave&) = delete;

  virtual bool IsSignedIn() const = 0;
  // Both are requests; the outcome arrives through the sign-in event.
  virtual void SignIn() = 0;
  virtual void SignOut() = 0;

  // A key the cloud has never held reads as 0 or false.
  virtual int GetInt(std::string_view key) const = 0;
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual bool GetBool(std::string_view key) const = 0;
  virtual void SetBool(std::string_view key, bool value) = 0;
  // What the cloud holds under `key` as written, or nothing when it holds no value there, so a
  // restore can tell a stored 0 from a key that never arrived.
  virtual std::optional<CloudValue> Find(std::string_view key) const = 0;

  // Asks for every value to be uploaded. Returns at once; completion is not reported. A back
  // end may raise CloudSaveError when the request cannot even be made.
  virtual void RequestSave() = 0;

  // True only for the service that keeps nothing, so start-up code can tell whether a real
  // one has been installed.
  virtual bool IsNull() const { return false; }

  // Fired when values have arrived from the cloud, with the keys that changed.
  [[nodiscard]] CloudSubscription SubscribeNewValues(NewValuesHandler handler);
  // Fired when the player has signed in (true) or out (false).
  [[nodiscard]] CloudSubscription SubscribeSignInChanged(SignInHandler handler);

  // The service the game uses; a null one (never signed in, never fires) until the app sets
  // another. Passing nullptr goes back to the null one.
  static CloudSave& Current();
  static void SetCurrent(std::unique_ptr<CloudSave> service);

 protected:
  // For back ends. A handler may cancel any subscription, its own included, while it runs;
  // those cancelled are not called afterwards, and those added are called from the next event.
  void NotifyNewValues(const std::vector<std::string>& changed_keys);
  void NotifySignInChanged(bool signed_in);
  // Called once, as soon as both events have a subscriber, so a back end that signs in by
  // itself can wait until someone hears it.
  virtual void OnListening() {}

 private:
  void CheckListening();

  std::shared_ptr<CloudListeners> listeners_;
  bool listening_reported_ = false;
};

// What headless runs and builds without a cloud store get: nothing is kept and nothing fires.
class NullCloudSave final : public CloudSave {
 public:
  bool IsSignedIn() const override { return false; }
  void SignIn() override {}
  void SignOut() override {}
  int GetInt(std::string_view) const override { return 0; }
  void SetInt(std::string_view, int) override {}
  bool GetBool(std::string_view) const override { return false; }
  void SetBool(std::string_view, bool) override {}
  std::optional<CloudValue> Find(std::string_view) const override { return std::nullopt; }
  void RequestSave() override {}
  bool IsNull() const override { return true; }
};

// The desktop service. The cloud is a folder that a sync tool shares between the player's
// machines; signing in is choosing a profile name, and each profile keeps its values in
// <folder>/<profile>/cloud_save.toml. Every value carries the time it was written, and when
// the device's and the folder's copies differ the later write wins, key by key. Events are
// delivered on the calling (main) thread, from SignIn, SignOut and RequestSave.
class FolderCloudSave final : public CloudSave {
 public:
  using Clock = std::function<int64_t()>;  // ms since 1970
  using ProfileChooser = std::function<std::string()>;

  struct Options {
    std::filesystem::path folder;
    bool auto_sign_in = false;      // sign in with the chosen profile at once
    bool auto_load = true;          // read the folder's values right after sign-in
    ProfileChooser choose_profile;  // empty: the system user name, or "player"
    Clock clock;                    // empty: the system clock
  };

  explicit FolderCloudSave(Options options);

  bool IsSignedIn() const override { return !profile_.empty(); }
  // Signs in with the profile the chooser names. A name that is not a valid profile name is
  // refused with a log line and the player stays signed out.
  void SignIn() override;
  void SignOut() override;
  // Signs in under `profile`: letters, digits, '-', '_' and '.', 1 to 32 of them, not starting
  // with '.'. False, with nothing changed, for any other name.
  bool SignInAs(std::string_view profile);
  const std::string& profile() const { return profile_; }

  int GetInt(std::string_view key) const override;
  void SetInt(std::string_view key, int value) override;
  bool GetBool(std::string_view key) const override;
  void SetBool(std::string_view key, bool value) override;
  std::optional<CloudValue> Find(std::string_view key) const override;

  // Merges the folder's newer values in, writes the result (to a new file, synced to disk, that
  // then replaces the old, and the folder synced after: neither a failed write nor a power cut
  // leaves half a file) and reports the values as loaded.
  // Raises CloudSaveError when signed out, or when the folder's file is unreadable (it is then
  // left untouched) or cannot be written.
  void RequestSave() override;
  // Reads the folder's values, takes each that was written later than the device's copy and
  // reports the changed keys. False (logged) when signed out, when the profile has no file
  // yet, or when the file cannot be read; nothing is reported then.
  bool Load();

  static bool IsValidProfileName(std::string_view name);
  // The "cloud_folder" setting, "~/" expanded; an empty setting gives <data folder>/cloud.
  static std::filesystem::path FolderFromSettings(const Settings& settings);
  std::filesystem::path ProfileFile() const;

 protected:
  void OnListening() override;

 private:
  struct Value {
    int64_t number = 0;  // the int, or 0/1 for a bool
    bool is_bool = false;
    int64_t written = 0;  // ms since 1970
  };
  using Values = std::map<std::string, Value, std::less<>>;

  void Write(std::string_view key, int64_t number, bool is_bool);
  // The file's values; false with `problem` set when it exists but cannot be read.
  bool ReadFile(Values* out, bool* exists, std::string* problem) const;

  Options options_;
  std::string profile_;
  Values values_;
  int64_t last_stamp_ = 0;
};

}  // namespace fp
