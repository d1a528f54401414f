/*
 * Runs one table of addresses through download_address_allowed under both address rules and
 * compares each answer with the one its row expects, so a row shows at once where the two rules
 * differ.
 */
#include <gtest/gtest.h>

#include "download_address.h"

namespace {

using installer::AddressRule;
using installer::download_address_allowed;

// product is the answer expected under https_only, test_build the one under
// https_or_loopback_http.
struct AddressCase {
  const wchar_t* url;
  bool product;
  bool test_build;
};

TEST(DownloadAddress, ProductTakesHttpsOnlyAndTestBuildAddsLoopbackHttp) {
  const AddressCase cases[] = {
      {L"https://go.microsoft.com/fwlink/p/?LinkId=2124703", true, true},
      {L"HTTPS://go.microsoft.com/fwlink/p/?LinkId=2124703", true, true},
      {L"https://127.0.0.1:47811/setup.exe", true, true},
      {L"http://127.0.0.1:47811/setup.exe", false, true},
      {L"http://127.0.0.1/setup.exe", false, true},
      {L"http://go.microsoft.com/fwlink/p/?LinkId=2124703", false, false},
      {L"http://localhost:47811/setup.exe", false, false},
      {L"http://127.0.0.2:47811/setup.exe", false, false},
      // The host is what follows the user part and ends before the port.
      {L"http://127.0.0.1@example.com/setup.exe", false, false},
      {L"http://127.0.0.1.example.com/setup.exe", false, false},
      {L"ftp://127.0.0.1/setup.exe", false, false},
      {L"file:///C:/setup.exe", false, false},
      {L"127.0.0.1/setup.exe", false, false},
      {L"", false, false},
  };
  for (const auto& item : cases) {
    // The index comes from the element's address, so item has to stay a reference into cases; a
    // copy would make the subtraction meaningless. The first row is #0.
    SCOPED_TRACE(testing::Message() << "url #" << (&item - cases));
    EXPECT_EQ(download_address_allowed(item.url, AddressRule::https_only), item.product);
    EXPECT_EQ(download_address_allowed(item.url, AddressRule::https_or_loopback_http),
              item.test_build);
  }
}

}  // namespace
