#pragma once

#include <cstdint>
#include <string_view>

namespace quillora::backend {

// The checksum of one live row of a bucket: CRC-32 of "<table>/<row id>/<row JSON text>". A bucket's checksum
// is the sum of its rows' checksums, wrapping at 2^32; the device sums what it holds the same way.
std::uint32_t rowChecksum(std::string_view table, std::string_view rowId, std::string_view data);

} // namespace quillora::backend
