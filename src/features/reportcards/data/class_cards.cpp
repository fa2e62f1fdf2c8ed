/*
 * Computes the report card documents of a whole class and shares them between broadsheets,
 * previews and prints. Each request resolves the class's template, forms a key from what the
 * documents depend on, and joins the build cached under that key or starts a new one. Single
 * pupils' cards are then picked from the class's list, and printing draws them with the template
 * resolved for the same request. The cache and the build counter are process-wide and have no
 * lock, so calls belong on one thread.
 */
#include "features/reportcards/data/class_cards.h"

#include "core/async/clock.h"
#include "core/async/completion.h"
#include "features/report_templates/data/template_repository.h"
#include "features/reportcards/data/pdf/card_pdf.h"
#include "features/reportcards/data/report_document_builder.h"
#include "features/reportcards/data/report_reads.h"
#include "l10n/app_localizations.h"
#include "quillora_domain/report_template/builtin_templates.h"
#include "quillora_domain/report_template/report_block.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <functional>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace tpl = domain::templates;

namespace {

// Compared with "greater than" in whole seconds: an entry aged 120 is still served, one aged 121
// is dropped.
constexpr qint64 cacheSeconds = 120;

// One class build, running or finished. Copies of `docs` stand for the same result, so callers
// arriving during the build wait for it instead of starting another.
struct Entry {
    QDateTime created;
    async::Completion<QList<ReportCardDocument>> docs;
    int build = 0; // which build fills it
};

QHash<QString, Entry>& cache()
{
    static QHash<QString, Entry> entries;
    return entries;
}

// Only counts up, also across a clearing of the cache, so a number identifies one build for the
// life of the process.
int& builds()
{
    static int count = 0;
    return count;
}

QString periodName(ReportPeriod period)
{
    return tpl::nameOf(period);
}

// The photo flag and the signer belong to the key because they change the documents: a card signed
// by one person must not be served for another. Without sequence, photos or signer the key ends in
// "|null|false|null".
QString cardsKey(const QString& schoolId, const QString& classId, const QString& termId, ReportPeriod period,
    const std::optional<QString>& sequenceId, bool photo, const std::optional<SignAs>& signAs)
{
    return QStringList {schoolId, classId, termId, periodName(period), sequenceId.value_or(u"null"_s),
        photo ? u"true"_s : u"false"_s, signAs ? signAs->personId : u"null"_s}
        .join(u'|');
}

// Passes the outcome of a build on to everyone waiting for it. The parameters are taken by value
// because the caller drops the returned task, and the coroutine needs its own copies until the
// build ends.
QCoro::Task<> settle(QCoro::Task<QList<ReportCardDocument>> build, async::Completion<QList<ReportCardDocument>> done,
    QString key, int number)
{
    try {
        done.resolve(co_await std::move(build));
    } catch (...) {
        // A failed build is not kept: the next call builds again.
        const auto found = cache().find(key);
        // The key may hold a newer build by now, after a fresh request or an expiry: when build 3
        // fails, build 4 must stay.
        if (found != cache().end() && found->build == number)
            cache().erase(found);
        // Rejecting comes after the removal, so a caller that retries as soon as it sees the error
        // does not find the failed entry again.
        done.reject(std::current_exception());
    }
}

// Keeps the builder alive in this frame until the class is built. `sources` holds plain pointers,
// so the images and reads must outlive the build, which can outlast the caller that started it.
QCoro::Task<QList<ReportCardDocument>> build(
    CardSources sources, QString schoolId, QString classId, QString termId, BuildOptions options)
{
    const ReportDocumentBuilder builder(sources.images, sources.reads);
    auto task = builder.buildClass(std::move(schoolId), std::move(classId), std::move(termId), std::move(options));
    co_return co_await task;
}

// The pending documents of the key: those of the last 120 seconds, else a new build that every caller shares.
async::Completion<QList<ReportCardDocument>> classDocs(
    const QString& key, bool fresh, const std::function<QCoro::Task<QList<ReportCardDocument>>()>& start)
{
    const QDateTime now = async::clock().now();
    // Expired entries of all keys are swept on each call. Age counts from the start of a build;
    // one dropped while still running goes on for those already waiting.
    for (auto it = cache().begin(); it != cache().end();) {
        if (it->created.secsTo(now) > cacheSeconds)
            it = cache().erase(it);
        else
            ++it;
    }
    // `fresh` skips only the lookup: the new build replaces the entry and serves later callers
    // too.
    if (!fresh) {
        const auto found = cache().constFind(key);
        if (found != cache().cend())
            return found->docs;
    }
    async::Completion<QList<ReportCardDocument>> docs;
    const int number = ++builds();
    // The entry must be in place before the build starts: a build that fails at once has to find
    // it to remove it, else its error would be served until the entry expires.
    cache().insert(key, {now, docs, number});
    settle(start(), docs, key, number);
    return docs;
}

QCoro::Task<tpl::ReportTemplate> resolvedTemplate(ReportPeriod period, QString classId)
{
    const report_templates::TemplateRepository templates;
    auto task = templates.resolve(period, std::move(classId));
    const report_templates::ResolvedTemplate resolved = co_await task;
    co_return resolved.template_;
}

// Follows rows into their cells at any depth; an empty cell counts as showing no photo.
bool photoIn(const tpl::BlockPtr& block)
{
    if (!block)
        return false;
    if (const auto* details = block->as<tpl::StudentDetailsBlock>())
        return details->settings().photo != tpl::PhotoPlacement::none;
    if (const auto* row = block->as<tpl::RowBlock>())
        return std::any_of(row->settings().cells.cbegin(), row->settings().cells.cend(), photoIn);
    return false;
}

} // namespace

bool showsPhoto(const tpl::ReportTemplate& layout)
{
    return std::any_of(layout.blocks.cbegin(), layout.blocks.cend(), photoIn);
}

// Builds still running finish for the callers already waiting, but their documents are not kept
// for later ones.
void clearClassCardsCache()
{
    cache().clear();
}

int classCardsBuilds()
{
    return builds();
}

QCoro::Task<ClassCards> classResultDocs(CardSources sources, ReportPeriod period, QString schoolId,
    std::optional<QString> sequenceId, QString classId, QString termId)
{
    auto layoutTask = resolvedTemplate(period, classId);
    tpl::ReportTemplate layout = co_await layoutTask;
    // Six parts against the seven of `cardsKey`, so broadsheet documents have entries of their
    // own.
    const QString key
        = QStringList {schoolId, classId, termId, periodName(period), sequenceId.value_or(u"null"_s)}.join(u'|')
        + u"|false"_s;
    const auto docs = classDocs(key, false,
        [=] { return build(sources, schoolId, classId, termId, {.period = period, .sequenceId = sequenceId}); });
    QList<ReportCardDocument> cards = co_await docs;
    co_return ClassCards {std::move(cards), std::move(layout)};
}

QCoro::Task<ClassCards> classCards(CardSources sources, ReportPeriod period, QString schoolId,
    std::optional<QString> sequenceId, QString classId, QString termId, std::optional<SignAs> signAs, bool fresh)
{
    // The template is resolved on each call, even when the documents are cached, since the key
    // needs its photo setting. A changed layout therefore applies at once to documents already
    // computed.
    auto layoutTask = resolvedTemplate(period, classId);
    tpl::ReportTemplate layout = co_await layoutTask;
    const bool photo = showsPhoto(layout);
    const QString key = cardsKey(schoolId, classId, termId, period, sequenceId, photo, signAs);
    const auto docs = classDocs(key, fresh, [=] {
        return build(sources, schoolId, classId, termId,
            {.period = period, .sequenceId = sequenceId, .signAs = signAs, .withPhotos = photo});
    });
    QList<ReportCardDocument> cards = co_await docs;
    co_return ClassCards {std::move(cards), std::move(layout)};
}

QCoro::Task<std::optional<QString>> currentClassOf(const ReportReads& reads, QString studentId)
{
    auto rowTask = reads.getAll(u"SELECT current_sub_class_id FROM student WHERE id = ?"_s, {studentId});
    const local::ResultSet rows = co_await rowTask;
    if (rows.isEmpty() || rows.first()[u"current_sub_class_id"].isNull())
        co_return std::nullopt;
    co_return rows.first()[u"current_sub_class_id"].toString();
}

QCoro::Task<CardPreview> cardPreview(CardSources sources, CardPreviewKey key)
{
    const ReportReads& reads = sources.reads ? *sources.reads : localReportReads();
    auto classTask = currentClassOf(reads, key.studentId);
    const std::optional<QString> classId = co_await classTask;
    if (!classId)
        co_return CardPreview {std::nullopt, domain::templates::BuiltinTemplates::blank()};
    auto cardsTask = classCards(sources, key.period, key.schoolId, key.sequenceId, *classId, key.termId);
    ClassCards cards = co_await cardsTask;
    CardPreview preview {std::nullopt, std::move(cards.layout)};
    // Looping over the non-const list detaches it from data shared with the cache, so moving a
    // card out leaves the cached one whole.
    for (ReportCardDocument& card : cards.docs) {
        if (card.student.id == key.studentId) {
            preview.doc = std::move(card);
            break;
        }
    }
    co_return preview;
}

QCoro::Task<ClassCards> cardsToPrint(CardSources sources, ReportPeriod period, QString schoolId, QStringList studentIds,
    QString termId, PrintOptions options)
{
    std::optional<QString> classId = options.subClassId;
    // The first pupil's class stands for the whole list; pupils whose cards are not in that
    // class's documents drop out in the filter below.
    if (!classId && !studentIds.isEmpty()) {
        auto classTask = currentClassOf(sources.reads ? *sources.reads : localReportReads(), studentIds.first());
        classId = co_await classTask;
    }
    if (!classId) {
        auto layoutTask = resolvedTemplate(period, QString());
        co_return ClassCards {{}, co_await layoutTask};
    }
    auto cardsTask = classCards(sources, period, std::move(schoolId), options.sequenceId, *classId, std::move(termId),
        options.signAs, options.fresh);
    ClassCards cards = co_await cardsTask;
    // The set serves only as a membership test, so class order holds and duplicates vanish: asking
    // for C, A, C in a class A, B, C gives A, C.
    const QSet<QString> wanted(studentIds.cbegin(), studentIds.cend());
    QList<ReportCardDocument> kept;
    for (ReportCardDocument& card : cards.docs) {
        if (wanted.contains(card.student.id))
            kept.append(std::move(card));
    }
    cards.docs = std::move(kept);
    co_return cards;
}

QCoro::Task<QByteArray> printWithTemplate(CardSources sources, l10n::DocumentLanguage language, ReportPeriod period,
    QString schoolId, QStringList studentIds, QString termId, PrintOptions options)
{
    auto cardsTask = cardsToPrint(
        sources, period, std::move(schoolId), std::move(studentIds), std::move(termId), std::move(options));
    ClassCards cards = co_await cardsTask;
    if (cards.docs.isEmpty())
        throw NoCardsToPrint("None of the chosen pupils has a report card to print");
    // Held in this frame until drawing ends, because the renderer works from the object it points
    // to.
    const auto catalogue = l10n::l10nForDocument(language);
    auto renderTask = renderReportCards(std::move(cards.docs), *catalogue, std::move(cards.layout));
    co_return co_await renderTask;
}

} // namespace quillora::reportcards
