/*
 * Builds the storage path of an attachment, taking nothing from the file's name but its extension.
 */
#include "features/messaging/domain/attachment_path.h"

using namespace Qt::StringLiterals;

namespace quillora::messaging {

QString attachmentExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // "report.final.PDF" gives "PDF", "notes" gives "bin".
    return dot < 0 ? u"bin"_s : fileName.mid(dot + 1);
}

QString attachmentObjectPath(const QString& conversationId, const QString& randomId, const QString& fileName)
{
    return conversationId + u'/' + randomId + u'.' + attachmentExtension(fileName);
}

} // namespace quillora::messaging
