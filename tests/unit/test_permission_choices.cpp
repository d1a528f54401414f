/*
 * Checks how yes and no answers to permission requests are stored and combined, by feeding
 * remember() and reading back through answer(). A lookup has three outcomes: true, false, or
 * nullopt when what is stored does not decide it. Answers are kept per origin and per capability,
 * so a request for several is worked out from its parts. Each test, or table row, starts from an
 * empty store, so no answer leaks into the next.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "shell/site_permissions/permission_choices.h"

namespace shell {
namespace {

constexpr Capability kCamera = Capability::Camera;
constexpr Capability kMicrophone = Capability::Microphone;
constexpr Capability kLocation = Capability::Geolocation;

TEST(PermissionChoices, NothingIsKnownUntilAnswered) {
  const PermissionChoices choices;
  EXPECT_EQ(choices.answer("https://a.example", {kLocation}), std::nullopt);
}

TEST(PermissionChoices, AnAnswerHoldsForItsOriginAndCapabilityOnly) {
  PermissionChoices choices;
  choices.remember("https://a.example", {kLocation}, true);
  choices.remember("https://b.example", {kLocation}, false);
  EXPECT_EQ(choices.answer("https://a.example", {kLocation}), true);
  EXPECT_EQ(choices.answer("https://b.example", {kLocation}), false);
  for (const char* other : {"http://a.example", "https://a.example:8443", "https://c.example"}) {
    EXPECT_EQ(choices.answer(other, {kLocation}), std::nullopt) << other;
  }
  EXPECT_EQ(choices.answer("https://a.example", {Capability::Notifications}), std::nullopt);
}

TEST(PermissionChoices, SeveralCapabilitiesAreAllowedOnlyTogetherAndDeniedByAny) {
  const struct {
    const char* name;
    std::vector<std::pair<Capability, bool>> remembered;
    // A denial outweighs an unknown, but a permission does not: microphone denied with camera
    // unknown gives false, while camera allowed with microphone unknown gives nullopt.
    std::optional<bool> camera_and_microphone;
  } cases[] = {
      {"both allowed", {{kCamera, true}, {kMicrophone, true}}, true},
      {"one allowed, one unknown", {{kCamera, true}}, std::nullopt},
      {"one denied, one unknown", {{kMicrophone, false}}, false},
      {"one allowed, one denied", {{kCamera, true}, {kMicrophone, false}}, false},
  };
  for (const auto& test : cases) {
    PermissionChoices choices;
    for (const auto& [capability, allowed] : test.remembered) {
      choices.remember("https://a.example", {capability}, allowed);
    }
    EXPECT_EQ(choices.answer("https://a.example", {kCamera, kMicrophone}),
              test.camera_and_microphone)
        << test.name;
  }
}

TEST(PermissionChoices, AnAnswerToSeveralHoldsForEachAndALaterOneReplacesIt) {
  PermissionChoices choices;
  choices.remember("https://a.example", {kCamera, kMicrophone}, true);
  EXPECT_EQ(choices.answer("https://a.example", {kMicrophone}), true);
  // Overwrites half of the joint answer; the microphone must keep its own true.
  choices.remember("https://a.example", {kCamera}, false);
  EXPECT_EQ(choices.answer("https://a.example", {kCamera}), false);
  EXPECT_EQ(choices.answer("https://a.example", {kMicrophone}), true);
}

}  // namespace
}  // namespace shell
