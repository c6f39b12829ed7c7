// F4: the update form, on which a user reports a correction or a new
// substance to the maintainer of the database. Nothing is written to the
// data files: the form exists only on paper.
#pragma once

namespace app {

void UpdateForm();
// The help line of the master-data field being entered (SGCurrentField 1-8).
void UpdateFormHelp();

}  // namespace app
