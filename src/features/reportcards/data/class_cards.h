#pragma once

#include "core/localization/document_language.h"
#include "features/reportcards/data/report_signatures.h"
#include "quillora_domain/report_template/report_template.h"
#include "quillora_domain/reportcards/report_card_document.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace quillora::reportcards {

class ReportImageSource;
class ReportReads;

// The computed cards of a class and the template they print with.
struct ClassCards {
    QList<ReportCardDocument> docs; // in the builder's order
    domain::templates::ReportTemplate layout;
};

// What the class documents are built from: the pictures (none: cards without badge, photos or signatures) and
// the reads (none: the local database).
struct CardSources {
    const ReportImageSource* images = nullptr;
    const ReportReads* reads = nullptr;
};

// A print or a stored card that would hold no card: refused rather than made as an empty PDF.
class NoCardsToPrint : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What to print besides the pupils: the sequence of a sequence card, who signs, the class (else the first pupil's
// current class), and whether to build afresh rather than take the documents of the last 120 seconds (official
// cards: issuing and storing).
struct PrintOptions {
    std::optional<QString> sequenceId;
    std::optional<SignAs> signAs;
    std::optional<QString> subClassId;
    bool fresh = false;
};

// The cards of a class for the broadsheets: no photos, no signer.
QCoro::Task<ClassCards> classResultDocs(CardSources sources, ReportPeriod period, QString schoolId,
    std::optional<QString> sequenceId, QString classId, QString termId);
// The cards of a class for the viewer and the previews: photos when the template shows them.
QCoro::Task<ClassCards> classCards(CardSources sources, ReportPeriod period, QString schoolId,
    std::optional<QString> sequenceId, QString classId, QString termId, std::optional<SignAs> signAs = std::nullopt,
    bool fresh = false);
// The cards of the listed pupils of one class, in class order, drawn with the class's template in the language.
// Throws NoCardsToPrint when none of them has a card; build and drawing errors rise.
QCoro::Task<QByteArray> printWithTemplate(CardSources sources, l10n::DocumentLanguage language, ReportPeriod period,
    QString schoolId, QStringList studentIds, QString termId, PrintOptions options = {});
// The cards of the listed pupils and the template, as printWithTemplate draws them.
QCoro::Task<ClassCards> cardsToPrint(CardSources sources, ReportPeriod period, QString schoolId, QStringList studentIds,
    QString termId, PrintOptions options = {});

// The class a pupil is in now (the local `student` row's `current_sub_class_id`); none without one.
QCoro::Task<std::optional<QString>> currentClassOf(const ReportReads& reads, QString studentId);

// Which pupil's card a preview shows, and for which period. The language is not used to compute the preview;
// a change of it makes another key, hence a new computation.
struct CardPreviewKey {
    l10n::DocumentLanguage language;
    ReportPeriod period = ReportPeriod::term;
    QString schoolId;
    std::optional<QString> sequenceId;
    QString studentId;
    QString termId;
    friend bool operator==(const CardPreviewKey&, const CardPreviewKey&) = default;
};
// The pupil's card (none when the class's documents do not hold the pupil) and the template it shows with.
struct CardPreview {
    std::optional<ReportCardDocument> doc;
    domain::templates::ReportTemplate layout;
};
// The preview of a pupil's card from the class documents of `classCards` (shared with the viewer and the
// prints of the last 120 seconds); a pupil without a class gets no card and the blank template.
QCoro::Task<CardPreview> cardPreview(CardSources sources, CardPreviewKey key);

// Forgets every class's documents: the next drawing computes them again.
void clearClassCardsCache();
// Whether the template shows a pupil's photo (in a student details block, or one inside a row).
bool showsPhoto(const domain::templates::ReportTemplate& layout);
// How many builds the cache started since the process began (tests and benchmarks).
int classCardsBuilds();

} // namespace quillora::reportcards
