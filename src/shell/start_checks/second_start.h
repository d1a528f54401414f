// One program per profile: a later start on the same profile hands itself
// over to the program that runs there, which brings its window to the front,
// and ends. Two programs on one profile would each start an engine on the
// same folder and pick the same names for their downloads. The backend looks
// (does it hold the profile's claim, is the running program's answering
// window there) and the step is decided here.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace shell {

// What a start has found so far.
struct SecondStartLook {
  bool claim_held = false;              // this process holds the profile's claim now
  bool running_answers = false;         // the running program's answering window is there
  std::chrono::milliseconds waited{0};  // since the first look
};

enum class SecondStartStep {
  RunHere,    // the profile is this program's
  HandOver,   // ask the running program to come to the front, then end with 0
  LookAgain,  // wait for the claim up to kSecondStartLookInterval, then look again
  Refuse,     // tell the user in the "Error" dialog and end
};

// A program that holds the claim without an answering window is starting or
// ending: either is over well within this.
inline constexpr std::chrono::milliseconds kSecondStartWaitLimit{15000};
inline constexpr std::chrono::milliseconds kSecondStartLookInterval{100};

SecondStartStep next_second_start_step(const SecondStartLook& look);

// The name under which the programs on one profile find each other: the
// identifier and a digest of the folder (as the platform compares paths:
// case-insensitively where `ignore_case`), of letters, digits, '.' and '-'
// only, short enough for any kernel object's or window class's name.
std::string profile_claim_name(std::string_view identifier, std::string_view profile_folder,
                               bool ignore_case);

// The "Error" dialog's text for a start that could not hand over: another
// program holds the profile at `folder` and did not answer.
std::string already_running_text(const std::string& product_name, const std::string& folder);

// The "Error" dialog's text for an engine that refuses the profile's folder
// because a program with other engine options uses it: an older or newer
// version of this program, which must be closed first.
std::string other_version_running_text(const std::string& product_name);

}  // namespace shell
