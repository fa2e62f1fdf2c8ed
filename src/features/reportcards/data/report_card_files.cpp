/*
 * Turns a signed card into a stored PDF and then marks it released. ReportCardFiles::store reads
 * the card's state, gets its document, checks the signatures, draws, uploads and finally writes
 * the release; each step throws to stop the ones after it. When many cards are released together,
 * a shared ReleaseDocuments supplies the class documents, so pupils of one class do not each cause
 * a build.
 */
#include "features/reportcards/data/report_card_files.h"

#include "features/reportcards/data/class_cards.h"
#include "features/reportcards/data/pdf/card_pdf.h"
#include "features/reportcards/data/report_reads.h"
#include "features/reportcards/data/report_repository.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

ReportCardFiles::ReportCardFiles(
    const CardFileStorage& storage, const ReportImageSource& images, const ReportReads* reads)
    : m_storage(storage)
    , m_images(images)
    , m_reads(reads)
{
}

// The path is made of ids alone, so releasing the same pupil and term again reaches the same
// object.
QString ReportCardFiles::pathFor(const QString& schoolId, const QString& studentId, const QString& termId)
{
    return schoolId + u'/' + studentId + u'/' + termId + u"-term.pdf"_s;
}

QCoro::Task<ClassCards> ReleaseDocuments::of(CardSources sources, QString schoolId, QString classId, QString termId)
{
    // The class id is the whole key, so one ReleaseDocuments must serve a single school and term.
    const auto found = m_built.constFind(classId);
    if (found != m_built.cend())
        co_return *found;
    // The class id is copied, not moved, because it is the key of the insert after the await. If
    // the build throws, nothing is kept and the next card tries again.
    auto cardsTask = classCards(
        sources, ReportPeriod::term, std::move(schoolId), std::nullopt, classId, std::move(termId), std::nullopt, true);
    ClassCards cards = co_await cardsTask;
    m_built.insert(classId, cards);
    co_return cards;
}

QCoro::Task<QString> ReportCardFiles::store(l10n::DocumentLanguage language, QString schoolId, QString studentId,
    QString termId, ReleaseDocuments* release) const
{
    const ReportReads& reads = m_reads ? *m_reads : localReportReads();
    auto cardTask = reads.getAll(u"SELECT r.status, r.vp_signed_by, r.principal_signed_by, s.current_sub_class_id "
                                 "FROM report_card r JOIN student s ON s.id = r.student_id "
                                 "WHERE r.student_id = ? AND r.term_id = ? LIMIT 1"_s,
        {studentId, termId});
    const local::ResultSet rows = co_await cardTask;
    // A missing row counts as a draft and is refused just below, which is why rows.first() can be
    // read after the check. A released card passes too, so it can be stored again.
    const QString status = rows.isEmpty() ? u"draft"_s : rows.first()[u"status"].toString();
    if (status != u"signed" && status != u"released")
        throw ReportWorkflowError("Only a signed report card can be released");
    const local::Row& row = rows.first();
    // Gives 0, 1 or 2. A card signed by the vice-principal's column alone gives 1, and at least
    // one drawn signature is then required.
    const int signers = int(!row[u"vp_signed_by"].isNull()) + int(!row[u"principal_signed_by"].isNull());

    // Built afresh, never from the documents of the last two minutes: a mark corrected a minute ago is on
    // the stored card.
    const std::optional<QString> classId = row[u"current_sub_class_id"].isNull()
        ? std::nullopt
        : std::optional<QString>(row[u"current_sub_class_id"].toString());
    ClassCards cards;
    // The shared build needs a class; a pupil without one takes the single-card route even within
    // a larger release.
    if (release && classId) {
        auto classTask = release->of({&m_images, m_reads}, schoolId, *classId, termId);
        cards = co_await classTask;
        // `cards` is a copy of the kept class documents, so narrowing it to one pupil leaves the
        // kept ones whole for the next card.
        QList<ReportCardDocument> own;
        for (const ReportCardDocument& card : std::as_const(cards.docs)) {
            if (card.student.id == studentId)
                own.append(card);
        }
        cards.docs = std::move(own);
    } else {
        auto cardsTask = cardsToPrint({&m_images, m_reads}, ReportPeriod::term, schoolId, {studentId}, termId,
            {.subClassId = classId, .fresh = true});
        cards = co_await cardsTask;
    }
    // Must come before the signature check, which reads the first document.
    if (cards.docs.isEmpty())
        throw NoCardsToPrint("The pupil has no report card in their current class");
    if (cards.docs.first().signatures.size() < signers)
        throw SignerProfileUnreadable("A signer's signature profile could not be read: the card stays signed");

    const auto catalogue = l10n::l10nForDocument(language);
    auto drawTask = renderReportCards(std::move(cards.docs), *catalogue, std::move(cards.layout));
    const QByteArray pdf = co_await drawTask;
    const QString path = pathFor(schoolId, studentId, termId);
    // The upload is awaited before the release is written, so a refused upload throws while the
    // database row is still untouched.
    auto uploadTask = m_storage.upload(path, pdf);
    co_await uploadTask;
    const ReportRepository repository;
    auto releaseTask = repository.release(studentId, termId, path);
    co_await releaseTask;
    co_return path;
}

QCoro::Task<QByteArray> ReportCardFiles::download(QString path) const
{
    auto task = m_storage.download(std::move(path));
    co_return co_await task;
}

} // namespace quillora::reportcards
