#pragma once
// The platform log: one line per call on standard error, with a time stamp. Secrets never go
// here.
#include <string_view>

namespace pf {

void log(std::string_view message);
// Silences the log (tests that provoke many failures).
void setLogEnabled(bool enabled);

}  // namespace pf
