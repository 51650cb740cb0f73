// Number formatting that does not follow the C locale. GTK calls setlocale(LC_ALL, ""), after
// which printf would write "1,5" under a Russian locale; the browser's texts always use a full
// stop.
#pragma once

#include <string>

namespace morvela {

// Like printf("%.<decimals>f", value) in the C locale.
std::string formatFixed(double value, int decimals);

}  // namespace morvela
