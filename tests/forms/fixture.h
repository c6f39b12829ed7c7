// A freshly started forms layer on the test console, with key scripts that
// can be fed in stages (for waits that throw away keys typed ahead), a bell
// counter and readers for the screen cells.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "forms/forms.h"
#include "forms/internal.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/video.h"
#include "runtime/errors.h"
#include "runtime/keys.h"
#include "runtime/language.h"
#include "runtime/runtime.h"
#include "screen/fixture.h"
#include "screen/screen.h"
#include "support/layers.h"

namespace forms_test {

using platform::ExtKey;
namespace scan = platform::scan;
inline std::string Ctrl(char letter) {
  return std::string(1, static_cast<char>(screen::key::Ctrl(letter)));
}
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";

using screen_test::AttrAt;
using screen_test::CharAt;
using screen_test::FillScreen;
using screen_test::TextAt;

// Later stages of a key script are typed only when the editor finds the
// keyboard empty; the hook given with a stage runs just before it is typed,
// so a test can look at the screen while the program waits.
struct StagedKeys {
  struct Stage {
    std::string keys;
    std::function<void()> before;
  };
  std::deque<Stage> stages;
};
inline StagedKeys staged;

inline void FeedNextStage() {
  if (staged.stages.empty()) return;
  StagedKeys::Stage stage = staged.stages.front();
  staged.stages.pop_front();
  if (stage.before) stage.before();
  platform::TypeKeys(stage.keys);
}

// Typed once the keyboard runs empty (after everything typed before).
inline void Later(std::string keys, std::function<void()> before = {}) {
  staged.stages.push_back({std::move(keys), std::move(before)});
}

inline constexpr int kBellMs = 1000;  // each bell is one virtual second

// Keys typed into a one-field form: the text it starts with, its width and
// picture (nullptr: none), the keys, the text stored and the bells rung.
struct EditCase {
  const char* name;
  std::string initial;
  int width;
  const char* picture;
  std::string keys;
  std::string stored;
  int bells = 0;
};

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::StartLayers(test_support::Layer::Forms);
    staged.stages.clear();
    runtime::state.keys.IdleProc = &FeedNextStage;
    screen::SetLanguage(5);
    // Bells are counted on the test console's virtual clock.
    screen::SetBell(550, 1, kBellMs);
    FillScreen('.', 0x01);
    bellStart_ = platform::MonotonicMs();
  }
  void TearDown() override {
    forms::ReleaseAllGets();
    staged.stages.clear();
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    platform::ClearExitHandlers();
  }
  // A one-field form on a text variable: defines it, types keys, runs ReadGets.
  std::string EditText(std::string value, int width, const char* picture, const std::string& keys) {
    forms::SayGet(1, 5, "", &value, forms::kString, static_cast<uint8_t>(width));
    if (picture) forms::PICTURE(picture);
    platform::TypeKeys(keys);
    forms::ReadGets();
    return value;
  }
  int Bells() const { return int((platform::MonotonicMs() - bellStart_) / kBellMs); }
  // Runs the case through EditText; checks the text stored and the bells.
  void ExpectEdit(const EditCase& c) {
    EXPECT_EQ(EditText(c.initial, c.width, c.picture, c.keys), c.stored) << c.name;
    EXPECT_EQ(Bells(), c.bells) << c.name;
  }

  int64_t bellStart_ = 0;
};

}  // namespace forms_test
