/*
 * Feeds scripted sequences of bar and engine events to a FindSession and checks, after each one,
 * what the engine is told to do and what the match count shows. An Event variant goes through
 * feed() to the matching session method, and the returned FindSteps is compared with the table.
 * The session carries its text, its position and the answers still owed from one event to the
 * next, so the order of events within a sequence is part of the test. A second test follows the
 * search text itself through closing, reopening and a page load.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/browsing/find_session.h"

namespace shell {
namespace {

using Engine = FindSteps::Engine;

// One event of the bar or the engine, and what the bar does after it.
struct Typed {
  std::string text;
};
struct Step {
  bool forward;
};
struct Answer {
  unsigned count;
};
struct Opened {};
struct Closed {};
struct PageLoaded {};
using Event = std::variant<Typed, Step, Answer, Opened, Closed, PageLoaded>;

// One row of a sequence. Both results are compared after the event, so a row with Engine::Nothing
// and std::nullopt still claims something: the event must pass without any effect on the engine or
// the count.
struct Expected {
  Event event;
  Engine engine;
  std::optional<std::string> count;  // nothing: the count stays as it is
};

// Turns an event into the one session call it stands for and hands back that call's steps. A type
// added to Event needs a branch here too, or the lambda would reach its end without returning a
// value.
FindSteps feed(FindSession& session, const Event& event) {
  return std::visit(
      [&](const auto& e) -> FindSteps {
        using E = std::decay_t<decltype(e)>;
        // E is the bare type: e is a const reference, and without the decay none of these
        // comparisons would match.
        if constexpr (std::is_same_v<E, Typed>) return session.typed(e.text);
        if constexpr (std::is_same_v<E, Step>) return session.step(e.forward);
        if constexpr (std::is_same_v<E, Answer>) return session.answered(e.count);
        if constexpr (std::is_same_v<E, Opened>) return session.opened();
        if constexpr (std::is_same_v<E, Closed>) return session.closed();
        if constexpr (std::is_same_v<E, PageLoaded>) return session.page_loaded();
      },
      event);
}

// Named so that the tables can show the direction; feed() passes the flag straight to step().
const Step kNext{true};
const Step kPrevious{false};

// The tables rest on answers coming back in the order of the requests, one for a search and one
// for a step. A step moves the count at once, so its own answer changes nothing. The first answer
// to the current search sets the position to 1 plus the steps taken while waiting: "apple", two
// kNext, then Answer{4} gives "3/4". Answers owed to earlier requests are used up first: after "a"
// and then "ap", Answer{9} belongs to "a" and is dropped, and Answer{4} gives "1/4".
TEST(FindSession, EachAnswerOfTheEngineLeadsToWhatTheBarShows) {
  const struct {
    const char* name;
    std::vector<Expected> sequence;
  } cases[] = {
      {"a search counts its matches and steps walk them, round at the ends",
       {{Opened{}, Engine::Nothing, std::nullopt},
        {Typed{"apple"}, Engine::Search, std::nullopt},
        {Answer{3}, Engine::Nothing, "1/3"},
        {kNext, Engine::ShowNext, "2/3"},
        {Answer{3}, Engine::Nothing, std::nullopt},
        {kNext, Engine::ShowNext, "3/3"},
        {kNext, Engine::ShowNext, "1/3"},
        {kPrevious, Engine::ShowPrevious, "3/3"},
        {Answer{3}, Engine::Nothing, std::nullopt},
        {Answer{3}, Engine::Nothing, std::nullopt},
        {Answer{3}, Engine::Nothing, std::nullopt}}},
      {"a text that is not in the page",
       {{Opened{}, Engine::Nothing, std::nullopt},
        {Typed{"pear"}, Engine::Search, std::nullopt},
        {Answer{0}, Engine::Nothing, "0/0"},
        {kNext, Engine::ShowNext, "0/0"},
        {Answer{0}, Engine::Nothing, std::nullopt}}},
      {"the answer for a text no longer typed is passed over",
       {{Opened{}, Engine::Nothing, std::nullopt},
        {Typed{"a"}, Engine::Search, std::nullopt},
        {Typed{"ap"}, Engine::Search, std::nullopt},
        {Answer{9}, Engine::Nothing, std::nullopt},
        {Answer{4}, Engine::Nothing, "1/4"}}},
      {"a step answered before a new search is not taken for the search's answer",
       {{Opened{}, Engine::Nothing, std::nullopt},
        {Typed{"a"}, Engine::Search, std::nullopt},
        {Answer{5}, Engine::Nothing, "1/5"},
        {kNext, Engine::ShowNext, "2/5"},
        {Typed{"ap"}, Engine::Search, std::nullopt},
        {Answer{5}, Engine::Nothing, std::nullopt},
        {Answer{2}, Engine::Nothing, "1/2"}}},
      {"steps taken before the search is answered move on from its first match",
       {{Opened{}, Engine::Nothing, std::nullopt},
        {Typed{"apple"}, Engine::Search, std::nullopt},
        {kNext, Engine::ShowNext, std::nullopt},
        {kNext, Engine::ShowNext, std::nullopt},
        {Answer{4}, Engine::Nothing, "3/4"},
        {Answer{4}, Engine::Nothing, std::nullopt},
        {Answer{4}, Engine::Nothing, std::nullopt},
        {kPrevious, Engine::ShowPrevious, "2/4"}}},
      {"an emptied text ends the search, and its late answer counts for nothing",
       {{Opened{}, Engine::Nothing, std::nullopt},
        {Typed{"apple"}, Engine::Search, std::nullopt},
        {Typed{""}, Engine::Finish, ""},
        {kNext, Engine::Nothing, std::nullopt},
        {Answer{3}, Engine::Nothing, std::nullopt}}},
      {"closing ends the search; opening again searches the text anew",
       {{Opened{}, Engine::Nothing, std::nullopt},
        {Typed{"apple"}, Engine::Search, std::nullopt},
        {Answer{3}, Engine::Nothing, "1/3"},
        {kNext, Engine::ShowNext, "2/3"},
        {Closed{}, Engine::Finish, ""},
        {Answer{3}, Engine::Nothing, std::nullopt},
        {Opened{}, Engine::Search, std::nullopt},
        {Answer{2}, Engine::Nothing, "1/2"}}},
      {"a new page is searched anew while the bar is open, not while it is closed",
       {{Opened{}, Engine::Nothing, std::nullopt},
        {Typed{"apple"}, Engine::Search, std::nullopt},
        {Answer{3}, Engine::Nothing, "1/3"},
        {PageLoaded{}, Engine::Search, std::nullopt},
        {Answer{1}, Engine::Nothing, "1/1"},
        {Closed{}, Engine::Finish, ""},
        {PageLoaded{}, Engine::Nothing, std::nullopt}}},
      {"a new page with nothing typed",
       {{Opened{}, Engine::Nothing, std::nullopt}, {PageLoaded{}, Engine::Nothing, std::nullopt}}},
      {"an answer nothing asked for",
       {{Answer{3}, Engine::Nothing, std::nullopt},
        {Opened{}, Engine::Nothing, std::nullopt},
        {Typed{"apple"}, Engine::Search, std::nullopt},
        {Answer{2}, Engine::Nothing, "1/2"}}},
      {"past the counted matches the position stops at the count",
       {{Opened{}, Engine::Nothing, std::nullopt},
        {Typed{"e"}, Engine::Search, std::nullopt},
        {Answer{FindPosition::kMaxCounted + 1}, Engine::Nothing, "1/1000+"},
        {kPrevious, Engine::ShowPrevious, "1/1000+"},
        {kNext, Engine::ShowNext, "2/1000+"}}},
  };
  // With a complete count the position goes round, from "3/3" forward to "1/3" and back again.
  // With more than kMaxCounted matches the last one is unknown, so a step back from "1/1000+"
  // stays where it is.
  for (const auto& test : cases) {
    // A new session for each case, since the text and the answers still owed would otherwise leak
    // into the next one.
    FindSession session;
    for (std::size_t i = 0; i < test.sequence.size(); ++i) {
      const Expected& expected = test.sequence[i];
      const FindSteps steps = feed(session, expected.event);
      // These checks don't stop the loop, so one wrong step can make later events fail as well.
      // The lowest event number, counted from 0, is the one to look at first.
      EXPECT_EQ(steps.engine, expected.engine) << test.name << ", event " << i;
      EXPECT_EQ(steps.count, expected.count) << test.name << ", event " << i;
    }
  }
}

// The text travels in the returned steps, so a caller can start the search from them without
// keeping a copy of what was typed.
TEST(FindSession, ASearchIsForTheTextTyped) {
  FindSession session;
  session.opened();
  EXPECT_EQ(session.typed("Apple pie").text, "Apple pie");
  session.closed();
  // closed() ends the search but keeps the text. That is why opening again, and then a page load
  // while the bar is open, both return it without another typed().
  EXPECT_EQ(session.opened().text, "Apple pie");
  EXPECT_EQ(session.page_loaded().text, "Apple pie");
}

}  // namespace
}  // namespace shell
