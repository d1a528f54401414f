// A hung page and the question about it, through minutes of the engine's
// reports in both of the ways engines report: a change at a time, or the
// same report every few seconds and silence once the page is back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/load/hung_page.h"

namespace {

using shell::HungPage;
using std::chrono::seconds;

struct Event {
  // CheckDue stands for the timer a caller sets from check_at. It is fed by hand, so a case can
  // also let it fire too early or after it has lost its meaning.
  enum class Kind { Unresponsive, Responsive, NewDocument, Wait, Reload, CheckDue } kind;
  int at_seconds;
};

using Kind = Event::Kind;
// With Changes a hang is reported once and its end is reported too, so a report sets no check; one
// is set after Wait, because no further report would come to ask again.
constexpr auto kChanges = HungPage::Reports::Changes;
// With Repeated the end of a hang shows as silence. Each report therefore moves the check to 8
// seconds later, and a check that comes due with no newer report means the page is back.
constexpr auto kRepeated = HungPage::Reports::Repeated;

// These helpers let a case read as a timeline: unresponsive(0), wait(2) is a report at the start
// and an answer two seconds later.
Event unresponsive(int at) {
  return {Kind::Unresponsive, at};
}
Event responsive(int at) {
  return {Kind::Responsive, at};
}
Event new_document(int at) {
  return {Kind::NewDocument, at};
}
Event wait(int at) {
  return {Kind::Wait, at};
}
Event reload(int at) {
  return {Kind::Reload, at};
}
Event check(int at) {
  return {Kind::CheckDue, at};
}

// The steps, one line each, "at S:" before each event's.
std::vector<std::string> run(HungPage::Reports reports, const std::vector<Event>& events) {
  // One page for the whole timeline, as each result depends on the events before it.
  HungPage page(reports);
  const HungPage::Clock::time_point origin{};
  std::vector<std::string> out;
  for (const Event& event : events) {
    const auto now = origin + seconds(event.at_seconds);
    shell::HungPageSteps steps;
    switch (event.kind) {
      case Kind::Unresponsive:
        steps = page.unresponsive(now);
        break;
      case Kind::Responsive:
        steps = page.responsive();
        break;
      case Kind::NewDocument:
        steps = page.new_document(now);
        break;
      case Kind::Wait:
        steps = page.answered(HungPage::Answer::Wait, now);
        break;
      case Kind::Reload:
        steps = page.answered(HungPage::Answer::Reload, now);
        break;
      case Kind::CheckDue:
        steps = page.check_due(now);
        break;
    }
    const std::string at = std::to_string(event.at_seconds) + ": ";
    // One event can give several lines, and they come in this fixed order whatever the page did
    // first. A table must therefore list "0: ask" before "0: check at 8".
    if (steps.take_down) out.push_back(at + "take down");
    if (steps.ask) out.push_back(at + "ask");
    if (steps.restart) out.push_back(at + "restart");
    if (steps.check_at) {
      // check_at is a point in time, not a delay, so it is printed as seconds from the origin: a
      // report at 3 gives "check at 11". Parts of a second would be cut off here.
      const auto in = std::chrono::duration_cast<seconds>(*steps.check_at - origin);
      out.push_back(at + "check at " + std::to_string(in.count()));
    }
  }
  return out;
}

struct Case {
  const char* name;
  HungPage::Reports reports;
  std::vector<Event> events;
  // The complete output, compared as a whole. An event that should do nothing has no line here,
  // and an unexpected line fails the case.
  std::vector<std::string> steps;
};

// With Repeated, reports at 0 and 3 set checks for 8 and then 11. A check at 8 is early and does
// nothing; one at 11 finds silence and takes the question down. Wait at 2 holds the question back
// until 32: the report at 31 just moves the check to 39, the one at 32 asks. With Changes the same
// Wait sets the check for 32, and that check asks again itself, unless responsive() came first.
TEST(HungPage, AsksOnceAndTakesTheQuestionDownWhenThePageIsBack) {
  const Case cases[] = {
      {"asked once though the engine repeats itself",
       kRepeated,
       {unresponsive(0), unresponsive(3), unresponsive(6)},
       {"0: ask", "0: check at 8", "3: check at 11", "6: check at 14"}},
      {"a check before the quiet spell is over does nothing",
       kRepeated,
       {unresponsive(0), unresponsive(3), check(8)},
       {"0: ask", "0: check at 8", "3: check at 11"}},
      {"silence after the reports means the page is back",
       kRepeated,
       {unresponsive(0), unresponsive(3), check(11)},
       {"0: ask", "0: check at 8", "3: check at 11", "11: take down"}},
      {"a page back after 'wait' is asked about at once when it hangs again",
       kRepeated,
       {unresponsive(0), wait(1), unresponsive(3), check(11), unresponsive(12)},
       {"0: ask", "0: check at 8", "3: check at 11", "12: ask", "12: check at 20"}},
      {"'wait' keeps quiet for a while, then the next report asks again",
       kRepeated,
       {unresponsive(0), wait(2), unresponsive(5), unresponsive(31), unresponsive(32)},
       {"0: ask", "0: check at 8", "5: check at 13", "31: check at 39", "32: ask",
        "32: check at 40"}},
      {"an engine that reports changes is asked again after the quiet time",
       kChanges,
       {unresponsive(0), wait(2), check(32)},
       {"0: ask", "2: check at 32", "32: ask"}},
      {"an engine that reports changes takes the question down when told",
       kChanges,
       {unresponsive(0), responsive(4), wait(5), check(40)},
       {"0: ask", "4: take down"}},
      {"a page back before the quiet time after 'wait' is not asked about",
       kChanges,
       {unresponsive(0), wait(2), responsive(10), check(32)},
       {"0: ask", "2: check at 32"}},
      {"reload restarts the renderer, and the next hang is a new question",
       kRepeated,
       {unresponsive(0), reload(1), check(8), unresponsive(9)},
       {"0: ask", "0: check at 8", "1: restart", "9: ask", "9: check at 17"}},
      {"an answer to a question taken down does nothing",
       kChanges,
       {unresponsive(0), responsive(1), reload(2), wait(3)},
       {"0: ask", "1: take down"}},
      {"the renderer gone takes the question down",
       kRepeated,
       {unresponsive(0), responsive(2), check(8)},
       {"0: ask", "0: check at 8", "2: take down"}},
  };
  // A page found to be back also ends the quiet time. With Wait at 1, the check at 11 ends the
  // hang without a line, as no question is up, and the report at 12 asks although 31 has not come.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.reports, c.events), c.steps);
  }
}

// The engine may report a hang just before or just after the view's new
// document: either way the new document ends it, and a hang that goes on is
// asked about at its next report, once.
TEST(HungPage, AReportAndANewDocumentInEitherOrderEndAlike) {
  // With Repeated, a first report one second after a new document may still be about the old one,
  // so it sets a check for 9 but asks nothing; the next report, at 4, asks. A report 60 seconds
  // after the document asks at once. So does the one at 3 when the hang had been reported before
  // the document came at 1. With Changes there is no such allowance, and the report at 1 asks
  // straight away.
  const Case cases[] = {
      {"a report, then a new document: the question goes",
       kRepeated,
       {unresponsive(0), new_document(1), check(8)},
       {"0: ask", "0: check at 8", "1: take down"}},
      {"a new document, then a late report: no question",
       kRepeated,
       {new_document(0), unresponsive(1), check(9)},
       {"1: check at 9"}},
      {"a report, then a new document, then the hang goes on",
       kRepeated,
       {unresponsive(0), new_document(1), unresponsive(3), unresponsive(6)},
       {"0: ask", "0: check at 8", "1: take down", "3: ask", "3: check at 11", "6: check at 14"}},
      {"a new document, then a late report, then the hang goes on",
       kRepeated,
       {new_document(0), unresponsive(1), unresponsive(4), unresponsive(7)},
       {"1: check at 9", "4: ask", "4: check at 12", "7: check at 15"}},
      {"a hang long after a new document is asked about at once",
       kRepeated,
       {new_document(0), unresponsive(60)},
       {"60: ask", "60: check at 68"}},
      {"after 'wait', a new document is a new page: its hang is a new question",
       kRepeated,
       {unresponsive(0), wait(1), new_document(2), unresponsive(10)},
       {"0: ask", "0: check at 8", "10: ask", "10: check at 18"}},
      {"an engine that reports changes has no late reports",
       kChanges,
       {new_document(0), unresponsive(1)},
       {"1: ask"}},
  };
  // The trace carries the case's label, because the compared vectors alone don't say which
  // timeline failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.reports, c.events), c.steps);
  }
}

// The same labels and phrase as in the hang prompt's question, checked here on
// hung_page_question(), which is a function of its own.
TEST(HungPageQuestion, IsAskedInChineseUnderTheProductsTitle) {
  const auto question = shell::hung_page_question("瓦努");
  EXPECT_EQ(question.title, "瓦努");
  EXPECT_EQ(question.wait_label, "等待");
  EXPECT_EQ(question.reload_label, "重新加载");
  EXPECT_NE(question.message.find("无响应"), std::string::npos);
}

}  // namespace
