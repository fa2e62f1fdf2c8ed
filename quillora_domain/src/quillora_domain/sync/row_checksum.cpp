/*
 * Computes a row's CRC-32 by feeding table, row id and data into one running value, so the joined
 * text is never built.
 */
#include "quillora_domain/sync/row_checksum.h"

#include <zlib.h>

namespace quillora::domain {

namespace {

uLong extend(uLong crc, std::string_view text)
{
    return crc32_z(crc, reinterpret_cast<const Bytef*>(text.data()), text.size());
}

} // namespace

std::uint32_t rowChecksum(std::string_view table, std::string_view rowId, std::string_view data)
{
    uLong crc = crc32_z(0L, Z_NULL, 0);
    crc = extend(crc, table);
    crc = extend(crc, "/");
    crc = extend(crc, rowId);
    crc = extend(crc, "/");
    // The CRC occupies 32 bits even where uLong is wider, so the cast loses nothing.
    return std::uint32_t(extend(crc, data));
}

} // namespace quillora::domain
