#include "features/reportcards/data/report_card_files.h"

#include "core/print/table_print.h"
#include "features/reportcards/data/report_document_builder.h"
#include "features/reportcards/data/report_reads.h"
#include "features/reportcards/data/report_repository.h"
#include "l10n/app_localizations.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {
namespace {

QString figure(std::optional<double> value, int decimals)
{
    return value ? QLocale::c().toString(*value, 'f', decimals) : u"-"_s;
}

// The card as the print layer's table: one row per subject, the general average and position in the subtitle.
QCoro::Task<QByteArray> drawCard(const ReportCardDocument& card, l10n::DocumentLanguage language)
{
    const auto l10n = l10n::l10nForDocument(language);
    print::PrintableTable table;
    table.headers = {l10n->reportCardColSubject(), l10n->reportCardColCoefficient(), l10n->reportCardColAverage(),
        l10n->reportCardColWeighted()};
    table.numericColumns = {1, 2, 3};
    table.flexWeights = {4, 1, 2, 2};
    for (const ReportSubjectLine& line : card.lines) {
        table.rows.append(
            {line.subjectName, figure(line.coefficient, 0), figure(line.average, 1), figure(line.weighted, 2)});
    }
    print::TablePdfRequest request;
    request.language = language;
    request.schoolName = card.school.name;
    request.badge = card.images.badge;
    request.title = card.student.fullName();
    request.subtitle
        = u"%1 · %2 · %3/20 · %4/%5"_s.arg(card.placement.name, card.term.name, figure(card.generalAverage, 1),
            QString::number(card.placement.rank), QString::number(card.placement.classSize));
    request.table = std::move(table);
    auto task = print::buildTablePdf(std::move(request));
    co_return co_await task;
}

} // namespace

ReportCardFiles::ReportCardFiles(
    const CardFileStorage& storage, const ReportImageSource& images, const ReportReads* reads)
    : m_storage(storage)
    , m_images(images)
    , m_reads(reads)
{
}

QString ReportCardFiles::pathFor(const QString& schoolId, const QString& studentId, const QString& termId)
{
    return schoolId + u'/' + studentId + u'/' + termId + u"-term.pdf"_s;
}

QCoro::Task<QString> ReportCardFiles::store(
    l10n::DocumentLanguage language, QString schoolId, QString studentId, QString termId) const
{
    const ReportReads& reads = m_reads ? *m_reads : localReportReads();
    auto cardTask = reads.getAll(u"SELECT r.status, r.vp_signed_by, r.principal_signed_by, s.current_sub_class_id "
                                 "FROM report_card r JOIN student s ON s.id = r.student_id "
                                 "WHERE r.student_id = ? AND r.term_id = ? LIMIT 1"_s,
        {studentId, termId});
    const local::ResultSet rows = co_await cardTask;
    const QString status = rows.isEmpty() ? u"draft"_s : rows.first()[u"status"].toString();
    if (status != u"signed" && status != u"released")
        throw ReportWorkflowError("Only a signed report card can be released");
    const local::Row& row = rows.first();
    const int signers = int(!row[u"vp_signed_by"].isNull()) + int(!row[u"principal_signed_by"].isNull());

    const ReportDocumentBuilder builder(&m_images, &reads);
    auto buildTask = builder.buildClass(
        schoolId, row[u"current_sub_class_id"].toString(), termId, {.period = ReportPeriod::term, .withPhotos = true});
    const QList<ReportCardDocument> cards = co_await buildTask;
    const auto card = std::find_if(cards.cbegin(), cards.cend(),
        [&](const ReportCardDocument& document) { return document.student.id == studentId; });
    if (card == cards.cend())
        throw ReportWorkflowError("The pupil has no report card in their current class");
    if (card->signatures.size() < signers)
        throw SignerProfileUnreadable("A signer's signature profile could not be read: the card stays signed");

    auto drawTask = drawCard(*card, language);
    const QByteArray pdf = co_await drawTask;
    const QString path = pathFor(schoolId, studentId, termId);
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
