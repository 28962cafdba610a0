// Ensemble records built in code for the seeds: an ordinary one, and the same
// record with the byte patterns a file may hold but arithmetic rarely makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::fuzz {

// The ten file bytes of an x87 extended real from its sign-and-exponent word
// and its 64-bit significand (integer bit included).
std::string ExtendedBytesOf(uint16_t signExponent, uint64_t significand);

// The default taon square with a time step of 0.001, as a 6296-byte record.
std::string OrdinaryRecord();

// The ordinary record with NaNs, infinities, unnormals, denormals, presence
// bytes of 255 and the like put in; all-zero and all-0xFF records; records
// one byte short and longer than one record; the empty file.
std::vector<std::string> OddRecords();

}  // namespace orv::fuzz
