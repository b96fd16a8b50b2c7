#pragma once
// Standard input, output and error that a launcher left closed (`prog 2>&-`)
// are filled with /dev/null before the program opens anything: otherwise the
// first file or socket it opens takes descriptor 2 and the log writes into it.

#include <expected>
#include <string>

namespace vexa_core {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed; the open
// ones are left as they are. The error names what failed (no /dev/null, no
// descriptor left), with a standard descriptor still closed.
std::expected<void, std::string> open_closed_standard_descriptors();

}  // namespace vexa_core
