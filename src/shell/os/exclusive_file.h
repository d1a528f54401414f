// A file made only where no file has its name yet: the system checks and
// creates in one step, so that of two processes (or threads) that pick the
// same name, exactly one gets it.
#pragma once

#include <string>

#include "shell/base/name_claim.h"

namespace shell {

// Creates an empty file at `path` (UTF-8), not inherited by children. Taken
// when something already has the name (a folder too); Refused when the
// system refused for another reason (no folder, no rights, a name it cannot
// hold).
NameClaim create_exclusive_file(const std::string& path);

}  // namespace shell
