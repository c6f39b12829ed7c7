#include "app/database.h"

#include "app/appstate.h"
#include "app/records.h"
#include "dbf/dbf.h"
#include "forms/forms.h"
#include "index/index.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "platform/video.h"
#include "screen/screen.h"

namespace app {

namespace {

// Opens one data file in its work area with its index, building the index
// first when it is missing; the build is announced on the given row, where
// the index layer then writes its progress lines behind the announcement.
void OpenWithIndex(int area, const char* dbfName, uint8_t* buffer, uint16_t size,
                   idx::KeyFunction key, const char* indexName, int row,
                   std::string_view announcement) {
  dbf::Select(area);
  dbf::USE(dbfName, buffer, size);
  if (!screen::FileExists(indexName)) {
    dbf::SpinnerAt(45, row);
    dbf::SpinnerOn();
    screen::SayAt(1, row, announcement);
    // Shown before the build starts, however quickly the build then runs.
    platform::PresentScreenNow();
    idx::Index_On(key, indexName);
    // And the finished build once, however soon the menu follows.
    platform::PresentScreenNow();
    dbf::SpinnerOff();
  }
  idx::SET_INDEX_TO(key, indexName, 1);
}

}  // namespace

std::string DateText(int day, int month, int year) {
  std::string yearText = screen::IntToStr(year, 4);
  return screen::IntToStr(day, 2) + "." + screen::IntToStr(month, 2) + "." +
         yearText.substr(yearText.size() - 2);
}

void DatabaseInit() {
  screen::SetCenturyOff();
  screen::SetDateFormat(5);
  forms::SetConfirmOff();
  screen::SetLanguage(5);
  forms::SetEscapeOn();
  idx::ShowIndexProgress();
  screen::SetBell(880, 2, 50);
  screen::SetRowColMode(0);
  screen::SetColors(14, 1, 0, 7);

  screen::SayAt(15, 5, cp437("VORELIS - Datenbank     --  Initialisierungsroutine"));
  platform::Date today = platform::Today();
  state.TodayText = DateText(today.day, today.month, today.year);

  StartSubstanceData();
  RegisterKeyPlaces();
  OpenWithIndex(1, "CHST.DBF", data.chst.bytes, ChstRecord::kSize, ChstKey, "CHST.IND", 10,
                cp437("Schlüsselerstellung     Stammdaten ... "));
  OpenWithIndex(2, "CHTR.DBF", data.chtr.bytes, ChtrRecord::kSize, ChtrKey, "CHTR.IND", 15,
                cp437("Schlüsselerstellung     Trivialnamen ... "));
  dbf::SpinnerAt(80, 1);
}

}  // namespace app
