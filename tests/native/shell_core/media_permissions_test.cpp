/*
 * Table-tests the two decisions behind the web view's media handlers: a capture request is allowed
 * only when the page is the program's own and asks for audio without video. A permission query for
 * the microphone is granted for own pages and denied for others, while any other permission name
 * gets the default answer.
 */
#include "shell/gtk/media_permissions.h"

#include <gtest/gtest.h>

#include <tuple>

namespace tn::shell {
namespace {

// own says whether the page origin is the program's; audio and video are the requested capture
// kinds.
struct UserMediaCase {
  bool own, audio, video;
  MediaAnswer expected;
};

class UserMediaDecision : public ::testing::TestWithParam<UserMediaCase> {};

TEST_P(UserMediaDecision, AllowsOnlyAudioForOwnPages) {
  const auto& c = GetParam();
  EXPECT_EQ(decide_user_media(c.own, c.audio, c.video), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UserMediaDecision,
                         ::testing::Values(UserMediaCase{true, true, false, MediaAnswer::kAllow},
                                           UserMediaCase{false, true, false, MediaAnswer::kDeny},
                                           UserMediaCase{true, true, true, MediaAnswer::kDeny},
                                           UserMediaCase{true, false, true, MediaAnswer::kDeny},
                                           UserMediaCase{true, false, false, MediaAnswer::kDeny}));

TEST(PermissionQuery, MicrophoneIsGrantedForOwnPagesAndDeniedElsewhere) {
  EXPECT_EQ(decide_permission_query("microphone", true), QueryAnswer::kGranted);
  EXPECT_EQ(decide_permission_query("microphone", false), QueryAnswer::kDenied);
  EXPECT_EQ(decide_permission_query("camera", true), QueryAnswer::kDefault);
  EXPECT_EQ(decide_permission_query("notifications", false), QueryAnswer::kDefault);
}

}  // namespace
}  // namespace tn::shell
