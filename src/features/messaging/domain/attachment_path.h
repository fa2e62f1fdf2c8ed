#pragma once

#include <QString>

namespace quillora::messaging {

// Where a file sent in a conversation is kept in the attachment bucket: "<conversation>/<random id>.<extension>",
// the extension being what follows the last "." of the file's name in its own case, "bin" without a ".".
QString attachmentExtension(const QString& fileName);
QString attachmentObjectPath(const QString& conversationId, const QString& randomId, const QString& fileName);

} // namespace quillora::messaging
