#pragma once

#include "features/finance/presentation/finance_page.h"

namespace quillora::finance {

// Puts the finance pages into the home shell (called once at start-up), with the maker of the school's fee
// overview strip.
void registerFinancePages(FinancePage::OverviewStrip overviewStrip = {});

} // namespace quillora::finance
