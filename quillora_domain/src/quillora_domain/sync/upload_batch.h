#pragma once

namespace quillora::domain {

// The header a device sends with every write of one uploaded transaction, holding a text of its own making that
// is the same for all of them: the server keeps the rows those writes delete as one batch of the recycle bin.
inline constexpr char kUploadBatchHeader[] = "x-upload-batch";

} // namespace quillora::domain
