// Which engine errors count as an unreachable host, an insecure site, another
// failure, or no failure at all.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/load_failure.h"

namespace {

using shell::LoadFailureKind;

// Builds an error for each domain and code, sorts it with load_failure(), and checks both the kind
// and that the engine's message is kept as the detail.
TEST(LoadFailure, SortsTheEnginesErrors) {
  struct Case {
    // A code has meaning only within its domain, so the two always go together. The domain macros
    // are function calls that return a quark at run time, so this table can't be constexpr.
    GQuark domain;
    int code;
    LoadFailureKind kind;
  };
  // The domain alone does not settle the kind. G_IO_ERROR appears as Cancelled, Unreachable and
  // Failed, and so does WEBKIT_NETWORK_ERROR, whose transport error counts as Unreachable. The
  // three TLS errors are all Insecure. A load broken off by a policy change or taken over by a
  // plugin counts as Cancelled, like one that was stopped.
  const Case cases[] = {
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, LoadFailureKind::Cancelled},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
       LoadFailureKind::Cancelled},
      {WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD, LoadFailureKind::Cancelled},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, LoadFailureKind::Cancelled},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, LoadFailureKind::Unreachable},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, LoadFailureKind::Unreachable},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, LoadFailureKind::Unreachable},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, LoadFailureKind::Unreachable},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, LoadFailureKind::Unreachable},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, LoadFailureKind::Unreachable},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, LoadFailureKind::Unreachable},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, LoadFailureKind::Unreachable},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, LoadFailureKind::Insecure},
      {G_TLS_ERROR, G_TLS_ERROR_HANDSHAKE, LoadFailureKind::Insecure},
      {G_TLS_ERROR, G_TLS_ERROR_NOT_TLS, LoadFailureKind::Insecure},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, LoadFailureKind::Failed},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, LoadFailureKind::Failed},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, LoadFailureKind::Failed},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, LoadFailureKind::Failed},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT,
       LoadFailureKind::Failed},
      {G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, LoadFailureKind::Failed},
  };
  for (const Case& c : cases) {
    // The literal form copies the message and does not read it as a format string. The error
    // belongs to this loop and is freed at the end of each round; the checks are EXPECT, not
    // ASSERT, so a failure does not skip that.
    GError* error = g_error_new_literal(c.domain, c.code, "the engine's words");
    const shell::LoadFailure failure = shell::gtk::load_failure(error);
    // A quark's number can differ between runs, so the domain's name is printed instead.
    EXPECT_EQ(failure.kind, c.kind) << g_quark_to_string(c.domain) << " " << c.code;
    EXPECT_EQ(failure.detail, "the engine's words");
    g_error_free(error);
  }
}

}  // namespace
