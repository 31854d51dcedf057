// SPDX-License-Identifier: MIT
// The opening pages, with their two pauses, and the closing page. Console only.
#ifndef TRENDLN_SCREENS_H_
#define TRENDLN_SCREENS_H_

namespace trendln {

// Two pages, each after a screen clear and ended by a pause for a line; the
// end of input at a pause is F6501. Ends with one empty record.
void opening_screens();
// One page after a screen clear.
void closing_screen();

}  // namespace trendln

#endif  // TRENDLN_SCREENS_H_
