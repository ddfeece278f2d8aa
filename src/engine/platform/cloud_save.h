#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

struct CloudListeners;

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

  // Asks for every value to be uploaded. Returns at once; completion is not reported.
  virtual void RequestSave() = 0;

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

 private:
  std::shared_ptr<CloudListeners> listeners_;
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
  void RequestSave() override {}
};

}  // namespace fp
