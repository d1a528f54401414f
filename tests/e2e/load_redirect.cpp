// Test-only, preloaded (LD_PRELOAD) into the test build by test_bridge.py:
// the program's own navigation to VANU_E2E_LOAD_FROM goes to VANU_E2E_LOAD_TO
// instead, and from then on the engine writes the pages' console messages to
// standard error (its own switch, which the program leaves off), so the test
// reads what the toolbar page writes to its console. An empty
// VANU_E2E_LOAD_TO holds the navigation back altogether (test_startup.py:
// the splash page's own fallback).
//
// It stands for "something native opened this packaged page": no page can
// (a remote page may not navigate to the packaged pages' local scheme, see
// test_bridge.py), and the shipped program has no way to name another page,
// which is as it must be. Nothing of the program changes.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {

struct _WebKitWebView;
struct _WebKitSettings;

void webkit_web_view_load_uri(_WebKitWebView* view, const char* uri) {
  using LoadUri = void (*)(_WebKitWebView*, const char*);
  static const auto real = reinterpret_cast<LoadUri>(dlsym(RTLD_NEXT, "webkit_web_view_load_uri"));
  const char* from = std::getenv("VANU_E2E_LOAD_FROM");
  const char* to = std::getenv("VANU_E2E_LOAD_TO");
  if (from != nullptr && to != nullptr && uri != nullptr && std::strcmp(uri, from) == 0) {
    if (*to == '\0') {
      std::fprintf(stderr, "load_redirect: held back %s\n", uri);
      return;
    }
    uri = to;
    using GetSettings = _WebKitSettings* (*)(_WebKitWebView*);
    using SetConsole = void (*)(_WebKitSettings*, int);
    const auto get_settings =
        reinterpret_cast<GetSettings>(dlsym(RTLD_DEFAULT, "webkit_web_view_get_settings"));
    const auto set_console = reinterpret_cast<SetConsole>(
        dlsym(RTLD_DEFAULT, "webkit_settings_set_enable_write_console_messages_to_stdout"));
    set_console(get_settings(view), 1);
  }
  real(view, uri);
}

}  // extern "C"
