/*
 * Checks which socket paths are read from a D-Bus address list and when that bus counts as gone.
 * Each address goes through both functions, and a lambda over a fixed set of paths stands in for
 * the file system, so the result does not depend on the machine.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/start_checks/bus_address.h"

namespace shell {
namespace {

struct AddressCase {
  const char* address;
  std::vector<std::string> sockets;
  bool gone;  // with only /run/user/1000/bus in place
};

// Gone takes at least one path, none of them present, and no entry of another kind. The empty
// address names no path and so is not gone.
TEST(BusAddress, ABusIsGoneWhenNoneOfItsSocketsIsThere) {
  const std::set<std::string> present = {"/run/user/1000/bus"};
  const auto exists = [&present](const std::string& path) { return present.count(path) > 0; };
  const AddressCase cases[] = {
      {"unix:path=/run/user/1000/bus", {"/run/user/1000/bus"}, false},
      {"unix:path=/run/user/1001/bus", {"/run/user/1001/bus"}, true},
      {"unix:path=/tmp/gone/socket,guid=0123456789abcdef", {"/tmp/gone/socket"}, true},
      {"unix:guid=0123,path=/tmp/a%20b", {"/tmp/a b"}, true},
      // One way in is enough.
      {"unix:path=/tmp/gone;unix:path=/run/user/1000/bus",
       {"/tmp/gone", "/run/user/1000/bus"},
       false},
      // Kinds that name no file are not judged.
      {"unix:abstract=/tmp/dbus-XYZ,guid=1", {}, false},
      {"tcp:host=127.0.0.1,port=4000", {}, false},
      {"unix:path=/tmp/gone;tcp:host=127.0.0.1,port=4000", {"/tmp/gone"}, false},
      {"", {}, false},
  };
  for (const AddressCase& bus : cases) {
    SCOPED_TRACE(bus.address);
    EXPECT_EQ(bus_socket_paths(bus.address), bus.sockets);
    EXPECT_EQ(bus_is_gone(bus.address, exists), bus.gone);
  }
}

}  // namespace
}  // namespace shell
