// URLs as the WHATWG URL Standard parses and serialises them, which is how the
// browser engines hand them to the view's callbacks.
#include <gtest/gtest.h>

#include "shell/formats/url.h"
namespace shell {
namespace {

// Parsing normalises as well as checks. In the second row the scheme and host become lower case,
// the default port 443 is dropped and "a/.." cancels out. In "0x7f.1" the hexadecimal 0x7f is 127
// and the last number fills the remaining three bytes, giving 127.0.0.1.
TEST(Url, SerialisesAsTheUrlStandardSays) {
  struct Case {
    const char* text;
    const char* serialized;
    const char* host;
  };
  const Case cases[] = {
      {"https://h5.vanu.app/exeIndex.php", "https://h5.vanu.app/exeIndex.php", "h5.vanu.app"},
      {"HTTPS://H5.Vanu.APP:443/a/../exeIndex.php", "https://h5.vanu.app/exeIndex.php",
       "h5.vanu.app"},
      {"http://127.0.0.1:47801", "http://127.0.0.1:47801/", "127.0.0.1"},
      {"  https://example.test/a b?q=1 2#f  ", "https://example.test/a%20b?q=1%202#f",
       "example.test"},
      // Backslashes are slashes in special schemes; hosts are IDNA-mapped.
      {"https:\\\\example.test\\x", "https://example.test/x", "example.test"},
      {"https://BÜCHER.example/", "https://xn--bcher-kva.example/", "xn--bcher-kva.example"},
      {"https://0x7f.1/", "https://127.0.0.1/", "127.0.0.1"},
      {"vanu://localhost/splash.html", "vanu://localhost/splash.html", "localhost"},
      {"about:blank", "about:blank", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto url = Url::parse(c.text);
    ASSERT_TRUE(url) << url.error().message;
    EXPECT_EQ(url.value().str(), c.serialized);
    EXPECT_EQ(url.value().host(), c.host);
  }
}

// Two kinds of refusal are kept apart: text with no scheme, which would need a base, and text with
// a scheme that still cannot be parsed. Port 65536 is one above the largest allowed.
TEST(Url, RefusesWhatIsNotAnAbsoluteUrlAndSaysWhy) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"exeIndex.php", "relative URL without a base"},
      {"/exeIndex.php", "relative URL without a base"},
      {"", "relative URL without a base"},
      {"https://exa mple.test:99999/", "is not a valid URL"},
      {"https://example.test:65536/", "is not a valid URL"},
      {"https://", "is not a valid URL"},
      {"http://[::1/", "is not a valid URL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto url = Url::parse(c.text);
    ASSERT_FALSE(url) << url.value().str();
    EXPECT_NE(url.error().message.find(c.reason), std::string::npos) << url.error().message;
  }
}

TEST(Url, PathStaysPercentEncoded) {
  EXPECT_EQ(url_path("vanu://localhost/splash.html"), "/splash.html");
  // "%2F" must not be decoded, or it would turn into a path separator. The query and the fragment
  // are cut off.
  EXPECT_EQ(url_path("vanu://localhost/a%2Fb/%E7%93%A6?x#y"), "/a%2Fb/%E7%93%A6");
  EXPECT_EQ(url_path("vanu://localhost"), "");
  // Text that does not parse gives no value, which is distinct from the empty path above.
  EXPECT_FALSE(url_path("splash.html").has_value());
}

}  // namespace
}  // namespace shell
