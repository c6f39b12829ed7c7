// The information pages: F5 (use, state of the database, updates) and F6
// (description of the searches).
#pragma once

namespace app {

void UsagePages();
void DescriptionPages();

}  // namespace app
