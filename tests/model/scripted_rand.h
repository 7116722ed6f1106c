// A scripted stand-in for the C library's rand(), linked into the model's
// draw tests in place of the real one.
#pragma once

#include <vector>

namespace scripted_rand {

// Values handed out first, in order. Once they run out, rand() walks the cells in
// order, answering x then y of cell 0, 1, 2, ... (cell c is (c / 40, c % 40)).
void Script(std::vector<int> values);
// Number of rand() calls since the last Script.
int Calls();

}  // namespace scripted_rand
