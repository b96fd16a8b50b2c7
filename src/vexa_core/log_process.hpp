#pragma once
// What the program as a whole tells its log (log.hpp): the addresses it was
// handed, whose user info no record may show, and an end that must not wait
// on standard error. Records to standard error go through a bounded queue
// written by a thread of its own (log_writer.hpp), so a blocked standard
// error never stops the thread that logs.

#include <string_view>

namespace vexa_core::log {

// An address the program was handed (a server's from the environment, a
// ticket's, the hub's): every record from now on names it without its user
// info, up to its last '@' whatever bytes that holds ('/', '?', '#', a
// blank), when the client refuses it (vexa_core/written_address.hpp): outside
// free text cannot tell where such user info ends; the program knows the
// address is one. An address the client takes keeps a '@' in its path or query.
void add_known_address(std::string_view address);

// Waits while standard error takes the queued records, at most a short stall
// once it is blocked: for an end that must not wait on the log.
void flush_standard_error();

}  // namespace vexa_core::log
