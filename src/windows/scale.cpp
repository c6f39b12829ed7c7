// The progress scale: a framed window whose bar grows, in half-cells, while
// the records of one work area are read. The data-file layer calls the step
// procedure for every record it reads, so the bar advances by itself.
#include <algorithm>
#include <array>
#include <cmath>

#include "dbf/dbf.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "platform/video.h"
#include "runtime/hooks.h"
#include "runtime/runtime.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "windows/windows.h"

namespace windows {

namespace {

constexpr uint8_t kFullBlock = 0xDB, kLeftHalf = 0xDD;

struct Ruler {
  int minWidth, maxWidth;
  std::string_view text;
};

// The percentage rulers, by the inner width of the window (the dot is F9h).
constexpr auto k100 =
    cp437("0∙∙∙∙∙∙10∙∙∙∙∙20∙∙∙∙∙30∙∙∙∙∙40∙∙∙∙∙50∙∙∙∙∙60∙∙∙∙∙70∙∙∙∙∙80∙∙∙∙∙90∙∙∙∙100%");
constexpr auto k90 = cp437("0∙∙∙∙∙10∙∙∙∙20∙∙∙∙30∙∙∙∙40∙∙∙∙50∙∙∙∙60∙∙∙∙70∙∙∙∙80∙∙∙∙90∙∙∙100%");
constexpr auto k80 = cp437("0∙∙∙∙10∙∙∙20∙∙∙30∙∙∙40∙∙∙50∙∙∙60∙∙∙70∙∙∙80∙∙∙90∙∙100%");
constexpr auto k70 = cp437("0∙∙∙10∙∙20∙∙30∙∙40∙∙50∙∙60∙∙70∙∙80∙∙90∙100%");
constexpr auto k60 = cp437("0∙10∙20∙30∙40∙50∙60∙70∙80∙90∙100%");
constexpr auto k50 = cp437("0∙∙20∙∙40∙∙60∙∙80∙∙100%");
constexpr auto k40 = cp437("0∙∙25∙∙50∙∙75∙∙100%");
constexpr auto k30 = cp437("0∙25∙50∙75∙100%");
constexpr auto k20 = cp437("0∙∙50∙∙100%");

constexpr std::array<Ruler, 9> kRulers = {{
    {73, 78, k100.view()},
    {63, 72, k90.view()},
    {53, 62, k80.view()},
    {43, 52, k70.view()},
    {33, 42, k60.view()},
    {23, 32, k50.view()},
    {19, 22, k40.view()},
    {15, 18, k30.view()},
    {11, 14, k20.view()},
}};

std::string_view RulerFor(int innerWidth) {
  for (const Ruler& r : kRulers) {
    if (innerWidth >= r.minWidth && innerWidth <= r.maxWidth) return r.text;
  }
  return {};
}

uint8_t Attr(int foreground, int background) {
  return static_cast<uint8_t>(foreground + 16 * background);
}

// The bar for the step counter: (step - 1) of (ScaleTotal - 1) records.
void DrawBar(ScaleState& s) {
  double exact =
      static_cast<double>(s.step - 1) * s.BarCells / static_cast<double>(s.ScaleTotal - 1);
  int n = std::min(static_cast<int>(std::floor(exact + 0.5)), s.BarCells);
  // The same end again shows nothing new; a long pass skips the redraw.
  if (n > 0 && s.BarStart + n != s.BarPos) {
    // n half-cells: a full block for every two, a left half block for an odd one.
    std::string bar(static_cast<std::size_t>(n / 2), static_cast<char>(kFullBlock));
    if (n % 2 == 1) bar += static_cast<char>(kLeftHalf);
    const ScaleSettings& cfg = state.scaleSettings;
    const uint8_t attr = Attr(cfg.barForeground, cfg.window.background);
    const uint16_t shape = screen::GetCursorShape();
    screen::CursorOff();
    const int lastRow = s.ruler ? s.bottom - 2 : s.bottom - 1;
    for (int row = s.top + 1; row <= lastRow; ++row) screen::WriteCells(bar, row, s.left + 1, attr);
    screen::RefreshShadow();
    screen::SetCursorShape(shape);
  }
  s.BarPos = s.BarStart + n;
}

}  // namespace

void SetScaleWindow(int left, int top, int right, int bottom, int style, std::string_view title) {
  ScaleSettings& cfg = state.scaleSettings;
  if (left != kKeepScaleWindow) {
    screen::ApplyRowColMode(left, top);
    screen::ApplyRowColMode(right, bottom);
    cfg.left = static_cast<uint8_t>(left);
    cfg.top = static_cast<uint8_t>(top);
    cfg.right = static_cast<uint8_t>(right);
    cfg.bottom = static_cast<uint8_t>(bottom);
  }
  std::string text(title);
  std::string upper(title);
  for (char& ch : upper) ch = screen::UpCaseChar(ch);
  std::size_t at = upper.find("WITHSCALE");
  cfg.WithScale = at != std::string::npos;
  if (cfg.WithScale) {
    text.erase(at, 9);
    if (text.find_first_not_of(' ') == std::string::npos) text.clear();
  }
  if (text.size() > 80) text.resize(80);
  cfg.title = std::move(text);
  cfg.style = static_cast<uint8_t>(style);
}

void SetScaleColors(int windowForeground, int windowBackground, int barForeground, int fourth) {
  ScaleSettings& cfg = state.scaleSettings;
  cfg.window = {static_cast<uint8_t>(windowForeground), static_cast<uint8_t>(windowBackground)};
  cfg.barForeground = static_cast<uint8_t>(barForeground);
  cfg.fourth = static_cast<uint8_t>(fourth);
}

void OpenScale() {
  if (!dbf::CurrentWorkArea() || dbf::RecCount() <= 1) return;
  const ScaleSettings& cfg = state.scaleSettings;
  ScaleState& s = state.scale;

  const bool savedMode = screen::state.RowColMode;
  screen::state.RowColMode = false;
  const platform::ConsoleCursor savedCursor = platform::SaveConsoleCursor();
  auto restore = [&]() {
    platform::RestoreConsoleCursor(savedCursor);
    screen::state.RowColMode = savedMode;
  };

  int left = cfg.left, top = cfg.top, right = cfg.right, bottom = cfg.bottom;
  int inner = right - left - 1;
  if (bottom - top - 1 < 1) {
    restore();
    return;
  }
  std::string_view ruler = cfg.WithScale ? RulerFor(inner) : std::string_view();
  if (!ruler.empty()) {
    inner = static_cast<int>(ruler.size()) - 1;
    if (bottom - top < 3) bottom = top + 3;
  }

  // Opening again while open: the first saved cells are given up, not
  // restored (saving the region gives them up).
  s.ScaleAlias = dbf::Alias();
  SaveRegion(left, top, right + 2, bottom + 1, s.region);
  screen::PushColors();
  screen::state.NormalColor = Attr(cfg.window.foreground, cfg.window.background);
  platform::ConSetTextAttr(screen::state.NormalColor);
  screen::Box(left, top, right, bottom, cfg.style, cfg.title);
  if (!ruler.empty()) {
    int narrowing = (right - left + 1) - (inner + 2);
    left += narrowing / 2;
    right = left + inner + 1;
    screen::WriteCells(ruler, bottom - 1, left + 1, screen::state.NormalColor);
    screen::RefreshShadow();
  }
  screen::PopColors();

  s.left = left;
  s.right = right;
  s.top = top;
  s.bottom = bottom;
  s.ruler = !ruler.empty();
  s.BarCells = inner * 2;
  s.BarStart = (left + 1) * 2;
  s.BarPos = s.BarStart;
  s.step = 1;
  s.buildToggle = false;
  // The data-file layer calls the step before it reads a record, so the
  // number a step sees is that of the record read before it. Starting from
  // "none seen", the first record read after opening counts, and record k of
  // the pass shows (k - 1) / (ScaleTotal - 1) of the bar: full at the last.
  s.LastRecNo = 0;
  s.ScaleTotal = dbf::RecCount();
  runtime::state.registry.ScaleStep = AdvanceScale;
  restore();
  s.ScaleOpen = true;
}

void AdvanceScale() {
  ScaleState& s = state.scale;
  // Called for every record read: the area's own fields, without copies.
  const dbf::WorkArea* area = dbf::CurrentWorkArea();
  if (!s.ScaleOpen || !area || area->Alias != s.ScaleAlias) return;
  const bool building = runtime::state.registry.IndexBuildRunning;
  if (building) {
    s.buildToggle = !s.buildToggle;
    if (s.buildToggle) return;
  }
  if (s.BarPos >= s.BarStart + s.BarCells) return;
  const int32_t recno = area->RecNo;
  if (!building && recno == s.LastRecNo) return;
  ++s.step;
  s.LastRecNo = recno;
  DrawBar(s);
}

void AdvanceScaleTo(int32_t records) {
  ScaleState& s = state.scale;
  if (!s.ScaleOpen || records <= s.step) return;
  s.step = std::min(records, s.ScaleTotal);
  DrawBar(s);
}

void CloseScale() {
  ScaleState& s = state.scale;
  if (!s.ScaleOpen) return;
  RestoreRegion(s.region);
  runtime::state.registry.ScaleStep = nullptr;
  s.ScaleOpen = false;
}

}  // namespace windows
