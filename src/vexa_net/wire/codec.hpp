#pragma once
// The one generic routine of the compact binary encoding, for every wire type
// that has a field table (record.hpp): sizing.hpp plans, encoding.hpp writes,
// decoding.hpp reads. Everything is inline so that a message type's codec
// compiles into straight-line code with no virtual calls.

#include "vexa_net/wire/decoding.hpp"
#include "vexa_net/wire/encoding.hpp"
