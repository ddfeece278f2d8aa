#include "engine/platform/cloud_save.h"

#include <algorithm>
#include <utility>

namespace fp {

struct CloudListeners {
  uint64_t next_id = 1;
  std::vector<std::pair<uint64_t, CloudSave::NewValuesHandler>> new_values;
  std::vector<std::pair<uint64_t, CloudSave::SignInHandler>> sign_in;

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
  std::vector<uint64_t> ids;
  for (const auto& entry : (*keep).*list) ids.push_back(entry.first);
  for (uint64_t id : ids) {
    const Handler* found = keep->Find((*keep).*list, id);
    if (!found) continue;
    Handler handler = *found;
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

CloudSubscription CloudSave::SubscribeNewValues(NewValuesHandler handler) {
  const uint64_t id = listeners_->next_id++;
  listeners_->new_values.emplace_back(id, std::move(handler));
  return CloudSubscription(listeners_, id);
}

CloudSubscription CloudSave::SubscribeSignInChanged(SignInHandler handler) {
  const uint64_t id = listeners_->next_id++;
  listeners_->sign_in.emplace_back(id, std::move(handler));
  return CloudSubscription(listeners_, id);
}

void CloudSave::NotifyNewValues(const std::vector<std::string>& changed_keys) {
  Dispatch(listeners_, &CloudListeners::new_values, changed_keys);
}

void CloudSave::NotifySignInChanged(bool signed_in) {
  Dispatch(listeners_, &CloudListeners::sign_in, signed_in);
}

CloudSave& CloudSave::Current() {
  static NullCloudSave null_service;
  return Installed() ? *Installed() : null_service;
}

void CloudSave::SetCurrent(std::unique_ptr<CloudSave> service) {
  Installed() = std::move(service);
}

}  // namespace fp
