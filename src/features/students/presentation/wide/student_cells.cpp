/*
 * Turns a pupil's status and photo into cells that a table can paint. A name cell starts with
 * initials and, on the first request for a photo, opens a watch on its bytes. The result is kept
 * by cache key, and a queued callback tells the owner to ask for its cells again.
 */
#include "features/students/presentation/wide/student_cells.h"

#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "data/media/media_providers.h"
#include "features/students/data/student_photo_repository.h"
#include "features/students/domain/student_labels.h"

using namespace Qt::StringLiterals;

namespace quillora::students {

namespace {

theme::ColorRole statusRole(const QString& status)
{
    // Case and outer spaces don't matter: " Enrolled " becomes "enrolled" and gets the success
    // colour.
    const QString code = status.trimmed().toLower();
    return code == u"enrolled" ? theme::ColorRole::success
        : code == u"applicant" ? theme::ColorRole::primary
                               : theme::ColorRole::onSurfaceVariant;
}

} // namespace

widgets::TableCell studentStatusCell(const QString& status)
{
    return widgets::TableCell::badge(studentStatusLabel(widgets::uiTexts(), status), statusRole(status));
}

StudentPictures::StudentPictures(QString schoolId, std::function<void()> changed, QObject* owner)
    : QObject(owner)
    , m_schoolId(std::move(schoolId))
    , m_changed(std::move(changed))
{
}

widgets::TableCell StudentPictures::nameCell(const StudentView& row)
{
    widgets::TableCell cell = widgets::TableCell::avatar(row.initials(), row.fullName());
    const std::optional<media::MediaRef> ref
        = StudentPhotoRepository::refFor(row.photoPath, m_schoolId, row.photoThumbPath);
    // Without a photo reference the initials are the final cell, and nothing is watched.
    if (!ref)
        return cell;
    const QString key = ref->cacheKey();
    if (const auto found = m_pictures.constFind(key); found != m_pictures.cend()) {
        cell.pictured = found->hasBytes;
        cell.picture = found->image;
        return cell;
    }
    // The empty entry must come before the watch: later paints then find it and start no second
    // watch, and a result delivered at once isn't overwritten.
    m_pictures.insert(key, {});
    state::watch(
        this, media::mediaBytesProvider(*ref), [this, key](const state::AsyncValue<std::optional<QByteArray>>& bytes) {
            // A first load changes nothing, but a reload that still holds a value passes on.
            if (bytes.isLoading() && !bytes.hasValue())
                return;
            const bool has = bytes.hasValue() && bytes.value().has_value();
            // Bytes that do not decode leave a null picture: the initials stay.
            m_pictures[key] = {has ? QImage::fromData(*bytes.value()) : QImage(), has};
            // Once for the pictures that arrive together, after the cells being worked out now.
            if (m_changed && !m_pending) {
                // If three pictures arrive before the event loop runs again, the first queues the
                // call and the other two find the flag set, so m_changed runs once.
                m_pending = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_pending = false;
                        m_changed();
                    },
                    Qt::QueuedConnection);
            }
        });
    return cell;
}

} // namespace quillora::students
