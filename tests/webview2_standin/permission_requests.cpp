// A frame's permission request, as the engine raises it: `PermissionRequested`
// with the requesting origin, the kind (any value: one this SDK does not name
// stands for a kind newer than it, such as local network access) and the
// state, DEFAULT until a handler sets it; the answer is the state once every
// deferral is complete.
#include "counted.h"
#include "deferral.h"
#include "record.h"
#include "text.h"
#include "view.h"

namespace standin {
namespace {

class PermissionRequestedArgs final
    : public Counted<UnimplementedICoreWebView2PermissionRequestedEventArgs,
                     Kind::PermissionRequestedArgs> {
 public:
  PermissionRequestedArgs(std::wstring uri, COREWEBVIEW2_PERMISSION_KIND kind, bool user_initiated)
      : uri_(std::move(uri)), kind_(kind), user_initiated_(user_initiated) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    check_thread("ICoreWebView2PermissionRequestedEventArgs::get_Uri");
    return hand_over(uri_, uri);
  }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) override {
    if (kind == nullptr) return E_POINTER;
    *kind = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = user_initiated_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* state) override {
    if (state == nullptr) return E_POINTER;
    *state = state_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) override {
    check_thread("ICoreWebView2PermissionRequestedEventArgs::put_State");
    state_ = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    return gate_->take(deferral);
  }

  const std::shared_ptr<DeferralGate>& gate() const { return gate_; }
  COREWEBVIEW2_PERMISSION_STATE state() const { return state_; }

 private:
  std::wstring uri_;
  COREWEBVIEW2_PERMISSION_KIND kind_;
  bool user_initiated_;
  COREWEBVIEW2_PERMISSION_STATE state_ = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
  std::shared_ptr<DeferralGate> gate_ = DeferralGate::create();
};

const char* state_name(COREWEBVIEW2_PERMISSION_STATE state) {
  switch (state) {
    case COREWEBVIEW2_PERMISSION_STATE_ALLOW:
      return "allow";
    case COREWEBVIEW2_PERMISSION_STATE_DENY:
      return "deny";
    default:
      return "default";
  }
}

}  // namespace

void View::request_permission(const nlohmann::json& command, Reply reply) {
  auto args = make<PermissionRequestedArgs>(
      wide(command["uri"].get<std::string>()),
      static_cast<COREWEBVIEW2_PERMISSION_KIND>(command["kind"].get<int>()),
      command.value("user_initiated", false));
  PermissionRequested_.raise(static_cast<ICoreWebView2*>(this), args.get());
  args->gate()->after([args, reply] { reply({{"state", state_name(args->state())}}); });
}

}  // namespace standin
