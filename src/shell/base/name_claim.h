// How a try to take a name for a new file went: the system's answer, which
// the rules that pick names read.
#pragma once

namespace shell {

enum class NameClaim {
  Claimed,  // the name is this caller's now
  Taken,    // something already has it
  Refused,  // the system refused for another reason
};

}  // namespace shell
