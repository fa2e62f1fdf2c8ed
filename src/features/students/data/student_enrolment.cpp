/*
 * Saves a new pupil on the device, then tries to connect the guardian's parent accounts through
 * the service, and reads back the student code. The row comes first because its id feeds the later
 * steps. Connecting first waits until the pupil's write has left the local upload queue and then
 * posts one request; both share a single time limit. Its failures end as a count of 0, so they do
 * not undo the saved pupil.
 */
#include "features/students/data/student_enrolment.h"

#include "core/async/clock.h"
#include "core/async/timeout.h"
#include "core/product/product_service_client.h"
#include "data/local/live_query.h"
#include "data/local/power_sync_db.h"
#include "features/students/domain/student_form_rules.h"

#include <QDateTime>
#include <QJsonObject>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace quillora::students {

namespace {

// The queued writes of one pupil's row.
const QString kQueuedWritesQuery = u"SELECT 1 FROM ps_crud WHERE json_extract(data, '$.type') = 'student' AND "
                                   "json_extract(data, '$.id') = ? LIMIT 1"_s;

// Whether the pupil's row has left the upload queue by `deadline`: the queue is watched, not polled.
QCoro::Task<bool> uploadedBy(QString studentId, QDateTime deadline)
{
    // Without an open local database there is no queue to watch, so the answer is yes and the
    // request goes out at once.
    if (!local::powerSyncReady)
        co_return true;
    const std::unique_ptr<local::LiveQuery> queued
        = local::powerSyncDb->watch(kQueuedWritesQuery, local::makeParams(studentId), {u"ps_crud"_s});
    for (;;) {
        // The queue is tested before the clock, so a row that left just at the deadline still
        // counts as uploaded. Until the first result arrives, an empty list proves nothing, hence
        // hasResult.
        if (queued->hasResult() && queued->result().isEmpty())
            co_return true;
        const qint64 left = async::clock().now().msecsTo(deadline);
        if (left <= 0)
            co_return false;
        // Wakes on a new result or when the remaining time runs out. Which of the two it was does
        // not matter, because the loop tests both again.
        co_await qCoro(queued.get(), &local::LiveQuery::resultReady, std::chrono::milliseconds(left));
    }
}

// Connects the pupil once the server holds their row, giving up at `deadline`.
QCoro::Task<int> linkOnceUploaded(std::shared_ptr<product::ProductServiceClient> service, QString token,
    QJsonObject body, QString studentId, QDateTime deadline)
{
    QCoro::Task<bool> waiting = uploadedBy(studentId, deadline);
    if (!co_await std::move(waiting))
        co_return 0;
    QCoro::Task<QJsonValue> linking = service->post(u"/students/link-parents"_s, body, token);
    const QJsonValue answer = co_await std::move(linking);
    co_return linkedParentsOf(answer);
}

} // namespace

StudentEnrolment::StudentEnrolment(std::shared_ptr<const StudentRepository> repository,
    std::shared_ptr<product::ProductServiceClient> service, TokenReader token, std::chrono::milliseconds linkLimit)
    : m_repository(std::move(repository))
    , m_service(std::move(service))
    , m_token(std::move(token))
    , m_linkLimit(linkLimit)
{
}

QCoro::Task<Enrolment> StudentEnrolment::enrol(NewStudent student, AfterSave afterSave) const
{
    QCoro::Task<QString> saving = m_repository->addStudent(student.schoolId, student.firstName, student.lastName,
        student.gender, student.dateOfBirth, student.subClassId, student.guardianName, student.guardianPhone,
        student.guardianEmail, student.origin);
    Enrolment enrolment {co_await std::move(saving), std::nullopt, 0};
    if (afterSave) {
        QCoro::Task<> after = afterSave(enrolment.studentId);
        co_await std::move(after);
    }
    // Blank counts as not given: a phone of "  " and no e-mail skip the connecting, and
    // linkedParents stays 0.
    const QString email = student.guardianEmail.value_or(QString()).trimmed();
    const QString phone = student.guardianPhone.value_or(QString()).trimmed();
    if (!email.isEmpty() || !phone.isEmpty()) {
        QCoro::Task<int> connecting = connectParents(enrolment.studentId, student.schoolId, email, phone);
        enrolment.linkedParents = co_await std::move(connecting);
    }
    // Read last, so a code that synced in during the waits above is still picked up.
    QCoro::Task<std::optional<QString>> reading = studentCodeOf(enrolment.studentId);
    enrolment.studentCode = co_await std::move(reading);
    co_return enrolment;
}

QCoro::Task<int> StudentEnrolment::connectParents(
    QString studentId, QString schoolId, QString email, QString phone) const
{
    const std::optional<QString> token = m_token ? m_token() : std::nullopt;
    // The token is read at this moment, after the save, so a sign-out in between ends here with 0.
    if (!m_service || !token || token->isEmpty())
        co_return 0;
    const QJsonObject body = linkParentsBody(studentId, schoolId, email, phone);
    const QDateTime deadline = async::clock().now().addMSecs(m_linkLimit.count());
    try {
        QCoro::Task<int> linking = linkOnceUploaded(m_service, *token, body, studentId, deadline);
        // The deadline bounds only the wait for the upload; this timeout bounds the wait and the
        // request together. With 15000 ms, an upload that takes 6000 leaves 9000 for the answer.
        co_return co_await async::withTimeout(std::move(linking), m_linkLimit);
    } catch (...) {
        // Offline, refused or too slow: the pupil is saved and shows as not connected yet.
    }
    co_return 0;
}

QCoro::Task<std::optional<QString>> studentCodeOf(QString studentId)
{
    if (!local::powerSyncReady)
        co_return std::nullopt;
    const local::Params params = local::makeParams(studentId);
    const std::optional<local::Row> row
        = co_await local::powerSyncDb->getOptional(u"SELECT student_code FROM student WHERE id = ?"_s, params);
    if (!row)
        co_return std::nullopt;
    const QVariant code = row->value(u"student_code"_s);
    // The row can exist before its code does: a NULL code gives none, not an empty text.
    if (code.isNull() || !code.isValid())
        co_return std::nullopt;
    co_return code.toString();
}

} // namespace quillora::students
