// The backend the program runs on. In a file of its own so that a test
// program can link the same backend built without views.
#include "shell/webview2/engine.h"
#include "shell/webview2/profile_claim.h"
#include "shell/webview2/webview2_backend.h"

namespace shell {

// One program per profile: a later start hands over to the running one
// before it starts anything of its own.
Result<BackendStart> create_backend(Context context, BackendHost& host) {
  const Identity& identity = context.config.identity;
  auto folder = webview2::user_data_folder(identity.identifier);
  if (!folder) return webview2::engine_failed(folder.error());
  auto claim =
      webview2::ProfileClaim::take(identity.identifier, identity.product_name, folder.value());
  if (!claim) return claim.error();
  if (std::holds_alternative<HandedOver>(claim.value())) return BackendStart(HandedOver{});
  auto backend = webview2::Webview2Backend::create(
      std::move(context), host, webview2::Webview2Backend::Views::Engine,
      std::get<std::unique_ptr<webview2::ProfileClaim>>(std::move(claim).value()));
  if (!backend) {
    return backend.error();
  }
  return BackendStart(std::move(backend).value());
}

}  // namespace shell
