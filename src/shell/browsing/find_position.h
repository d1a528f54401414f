// Where a find in page stands among the matches of its text, for the find
// bar's count: "2/5" is the second of five. The engine reports how many
// matches a search found but not which one is shown, so the position is kept
// here: a new search shows the first, each step moves one on or back and
// wraps around at the ends, as the engine's wrapping search does.
#pragma once

#include <string>

namespace shell {

class FindPosition {
 public:
  // More matches than this are not counted one by one.
  static constexpr unsigned kMaxCounted = 1000;

  // A new search found `count` matches, more than kMaxCounted when the
  // engine stopped counting; none clears the position.
  void found(unsigned count);
  // The engine showed the next or the previous match.
  void step_forward();
  void step_back();
  // Nothing is being searched for any more.
  void clear();

  // "2/5"; "0/0" when the text is not in the page; "3/1000+" past the count;
  // empty before a search.
  std::string text() const;

 private:
  bool searched_ = false;
  unsigned count_ = 0;
  unsigned current_ = 0;  // 1 for the first match
};

}  // namespace shell
