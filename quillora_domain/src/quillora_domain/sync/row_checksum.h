#pragma once

#include <cstdint>
#include <string_view>

namespace quillora::domain {

// The checksum of one row of a sync bucket: CRC-32 of "<table>/<row id>/<row JSON text>" (the texts as UTF-8
// bytes). A bucket's checksum is the sum of its rows' checksums, wrapping at 2^32; the service and the device
// both sum them this way, so a device notices a bucket it holds differently.
std::uint32_t rowChecksum(std::string_view table, std::string_view rowId, std::string_view data);

} // namespace quillora::domain
