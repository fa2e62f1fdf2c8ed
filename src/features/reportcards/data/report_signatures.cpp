/*
 * Decides who signed each card, reads every distinct signer's profile once, and attaches the
 * resulting signatures to the documents. Entries come from the requested signer if one is given,
 * else from the stored report_card rows; a sequence card without a requested signer gets none. A
 * signer whose profile cannot be had is left off the cards and returned by id, so the build goes
 * on and the caller can still tell.
 */
#include "features/reportcards/data/report_signatures.h"

#include "core/async/clock.h"
#include "core/async/timeout.h"
#include "features/reportcards/data/report_image_source.h"
#include "features/reportcards/data/report_reads.h"

#include <QHash>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::reportcards {
namespace {

// Applies to one profile. They are read one after another, so three signers that never answer hold
// the build for about 24 seconds.
constexpr auto profileLimit = 8s;

struct SignatureEntry {
    std::optional<QDateTime> on;
    QString personId;
    SignerRole role = SignerRole::principal;
};

// A null or unparsable time gives none, and the signature is then kept without a date.
std::optional<QDateTime> timeFrom(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? std::optional(time) : std::nullopt;
}

// The recorded signers of every card of the term, by pupil; the last row of a pupil decides.
QCoro::Task<QHash<QString, QList<SignatureEntry>>> recordedSignatures(
    const ReportReads& reads, const QList<ReportCardDocument>& documents, const QString& termId)
{
    // The term is bound first because its placeholder precedes the IN list.
    local::Params params {termId};
    for (const ReportCardDocument& document : documents)
        params.append(document.student.id);
    const QString sql = u"SELECT student_id, vp_signed_by, vp_signed_at, principal_signed_by, principal_signed_at "
                        "FROM report_card WHERE term_id = ? AND student_id IN ("_s
        + placeholders(documents.size()) + u")"_s;
    auto task = reads.getAll(sql, params);
    const local::ResultSet rows = co_await task;
    QHash<QString, QList<SignatureEntry>> entries;
    for (const local::Row& row : rows) {
        QList<SignatureEntry> list;
        // The vice principal is appended before the principal, and this order carries through to
        // the signatures on the card. A row with neither signer still yields an entry, with an
        // empty list.
        if (!row[u"vp_signed_by"].isNull())
            list.append({timeFrom(row[u"vp_signed_at"]), row[u"vp_signed_by"].toString(), SignerRole::vicePrincipal});
        if (!row[u"principal_signed_by"].isNull())
            list.append(
                {timeFrom(row[u"principal_signed_at"]), row[u"principal_signed_by"].toString(), SignerRole::principal});
        entries.insert(row[u"student_id"].toString(), list);
    }
    co_return entries;
}

QCoro::Task<std::optional<SignerProfile>> boundedProfile(
    const ReportImageSource& images, QString personId, QString schoolId)
{
    // A timeout or any error becomes none, so one unreachable profile does not fail the whole
    // class.
    try {
        auto read = images.signatureProfile(std::move(personId), std::move(schoolId));
        auto bounded = async::withTimeout(std::move(read), profileLimit);
        co_return co_await bounded;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<SignedCards> addSignatures(const ReportReads& reads, const ReportImageSource& images,
    QList<ReportCardDocument> documents, QString schoolId, QString termId, ReportPeriod period,
    std::optional<SignAs> signAs)
{
    // Past this point the IN list of recordedSignatures has at least one placeholder.
    if (documents.isEmpty())
        co_return SignedCards {std::move(documents), {}};
    QHash<QString, QList<SignatureEntry>> entries;
    // A requested signer replaces the recorded ones for every card, sequence cards included, and
    // the table is not read. The clock is read once so that all cards of the class carry the same
    // time.
    if (signAs) {
        const QDateTime now = async::clock().now().toLocalTime();
        for (const ReportCardDocument& document : std::as_const(documents))
            entries.insert(document.student.id, {{now, signAs->personId, signAs->role}});
    } else if (period != ReportPeriod::sequence) {
        auto task = recordedSignatures(reads, documents, termId);
        entries = co_await task;
    }
    // Looking at the lists is necessary because cards that exist but are unsigned leave empty
    // lists in the hash. Without any signer the documents go back unchanged and no profile is
    // read.
    bool anyEntry = false;
    for (const QList<SignatureEntry>& list : std::as_const(entries))
        anyEntry = anyEntry || !list.isEmpty();
    if (!anyEntry)
        co_return SignedCards {std::move(documents), {}};

    // Each person is listed once, in order of first appearance: forty cards signed by the same two
    // people cost two profile reads, not eighty.
    QStringList signers;
    for (const ReportCardDocument& document : std::as_const(documents)) {
        for (const SignatureEntry& entry : entries.value(document.student.id)) {
            if (!signers.contains(entry.personId))
                signers.append(entry.personId);
        }
    }
    QHash<QString, SignerProfile> profiles;
    QStringList unread;
    for (const QString& personId : std::as_const(signers)) {
        auto task = boundedProfile(images, personId, schoolId);
        std::optional<SignerProfile> profile = co_await task;
        if (profile)
            profiles.insert(personId, std::move(*profile));
        else
            unread.append(personId);
    }

    QList<ReportCardDocument> signedDocuments;
    signedDocuments.reserve(documents.size());
    for (const ReportCardDocument& document : std::as_const(documents)) {
        QList<ReportSignature> signatures;
        for (const SignatureEntry& entry : entries.value(document.student.id)) {
            const auto profile = profiles.constFind(entry.personId);
            // Only this signer's entry is skipped; another signer of the same card still appears.
            if (profile == profiles.cend())
                continue;
            signatures.append(
                {entry.role, profile->fullName, profile->title, entry.on, profile->signature, profile->stamp});
        }
        // Every document is appended, signed or not, so the result keeps the number and order of
        // the pupils.
        signedDocuments.append(document.copyWith(std::nullopt, signatures));
    }
    co_return SignedCards {std::move(signedDocuments), std::move(unread)};
}

} // namespace quillora::reportcards
