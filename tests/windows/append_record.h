// The records that concurrent writers append in the append tests: each names
// its writer and number and carries a body whose length varies, so that a
// record torn apart or overwritten by another no longer reads back whole.
#pragma once

#include <string>

namespace vanu_test {

inline std::string append_record(const std::string& writer, int number) {
  const auto body_length = static_cast<std::size_t>(40 + (number * 37) % 400);
  return writer + ":" + std::to_string(number) + ":" + std::string(body_length, writer.back()) +
         "\n";
}

}  // namespace vanu_test
