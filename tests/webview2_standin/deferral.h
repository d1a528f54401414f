// Deferrals: what follows an event waits until every deferral taken during
// it is complete; without one, it follows on the next turn of the loop.
#pragma once

#include <functional>
#include <memory>

#include "counted.h"
#include "unimplemented.h"

namespace standin {

class DeferralGate : public std::enable_shared_from_this<DeferralGate> {
 public:
  static std::shared_ptr<DeferralGate> create() {
    return std::shared_ptr<DeferralGate>(new DeferralGate);
  }
  HRESULT take(ICoreWebView2Deferral** deferral);
  // Once the event has been raised: `then` runs on the UI thread when no
  // deferral is outstanding.
  void after(std::function<void()> then);
  void completed_one();

 private:
  DeferralGate() = default;
  void release_if_done();

  int outstanding_ = 0;
  std::function<void()> then_;
};

class Deferral final : public Counted<UnimplementedICoreWebView2Deferral, Kind::Deferral> {
 public:
  explicit Deferral(std::shared_ptr<DeferralGate> gate) : gate_(std::move(gate)) {}
  HRESULT STDMETHODCALLTYPE Complete() override;

 private:
  ~Deferral() override;

  std::shared_ptr<DeferralGate> gate_;
  bool completed_ = false;
};

}  // namespace standin
