// The find bar's dealings with the engine's find in page: what it asks the
// engine for, and what each answer does to the count it shows. The engine
// answers every search and every step, in the order asked, with the number of
// matches (none when the text is not in the page); an answer to a step or to
// a search for a text no longer typed changes nothing. A step asked before its
// search is answered moves the position once that answer is in. The backend
// feeds it the bar's events and the engine's answers and carries out the
// steps it returns. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "shell/browsing/find_position.h"

namespace shell {

// What the backend does after an event.
struct FindSteps {
  enum class Engine {
    Nothing,
    Search,        // find `text` anew, case-insensitive and wrapping around
    ShowNext,      // show the next match of the last search
    ShowPrevious,  // show the previous one
    Finish,        // end the search and take its highlights away
  };
  Engine engine = Engine::Nothing;
  std::string text{};                  // for Search
  std::optional<std::string> count{};  // the count to show now ("2/5"), when it changes
};

class FindSession {
 public:
  // The bar has opened: a text still in it is searched for again.
  FindSteps opened();
  // The text in the bar is now `text`.
  FindSteps typed(std::string text);
  // Enter, Shift+Enter or the bar's buttons.
  FindSteps step(bool forward);
  // The engine's answer to the oldest search or step not yet answered:
  // `count` matches, 0 for "not found".
  FindSteps answered(unsigned count);
  // A new page is in the view: its matches are others.
  FindSteps page_loaded();
  // The bar has closed.
  FindSteps closed();

 private:
  // A request the engine has yet to answer: a search (by its number) or a step.
  struct Asked {
    std::optional<std::uint64_t> search{};
  };

  FindSteps search();
  FindSteps forget(FindSteps::Engine engine);
  std::string count_text() const { return position_.text(); }

  bool open_ = false;
  std::string text_;
  FindPosition position_;
  std::deque<Asked> unanswered_;
  std::uint64_t searches_ = 0;
  std::optional<std::uint64_t> counting_;  // the search whose answer sets the count
  std::vector<bool> moves_waiting_;        // steps (forward?) taken before its answer came
};

}  // namespace shell
