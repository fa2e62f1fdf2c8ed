#pragma once

#include "features/reportcards/data/report_signatures.h"
#include "quillora_domain/reportcards/report_card_document.h"
#include "quillora_domain/reportcards/sequence_status.h"
#include "quillora_domain/reportcards/subject_roll.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::local {
class Row;
}

namespace quillora::reportcards {

class ReportImageSource;
class ReportReads;

// What to build for a class: the card type, the sequence of a sequence card, who signs, and whether pupils'
// photos are wanted.
struct BuildOptions {
    ReportPeriod period = ReportPeriod::term;
    std::optional<QString> sequenceId;
    std::optional<SignAs> signAs;
    bool withPhotos = false;
};

// The subject of one of the class's offerings.
struct OfferingSubject {
    QString id; // the offering
    QString subjectId; // empty when none
};

// The report card documents of one class, from the local store: pupils in last-name order, their marks, the
// entry windows and grants that close pairs, elective choices, attendance and conduct, then signatures and
// photos when the builder has an image source. It writes nothing and keeps nothing between calls; the number
// of statements of a build does not depend on the size of the class.
class ReportDocumentBuilder {
public:
    // Without images cards carry no badge, photos or signatures.
    explicit ReportDocumentBuilder(const ReportImageSource* images = nullptr, const ReportReads* reads = nullptr);

    // One document per pupil of the class; the empty list when the term, the school or the class is missing,
    // or the class has no pupil or no offering. For a sequence card `termId` is the sequence's term; for an
    // annual card the anchor term, the card covering its year up to and including it. Database errors and
    // rows that lack a required value fail the call.
    QCoro::Task<QList<ReportCardDocument>> buildClass(
        QString schoolId, QString classId, QString termId, BuildOptions options = {}) const;
    // The same, with the signers whose profile could not be read.
    QCoro::Task<SignedCards> build(QString schoolId, QString classId, QString termId, BuildOptions options) const;

    // The school's subject groups by id.
    static QCoro::Task<QHash<QString, SubjectGroup>> loadSubjectGroups(const ReportReads& reads, QString schoolId);
    // "<sequence id>|<offering id>" of every pair whose entry is closed at `now` for the class.
    static QSet<QString> closedEntriesFor(const QString& levelId, const QDateTime& now,
        const QList<OfferingSubject>& offerings, const QList<SequenceReopen>& reopens,
        const QList<QString>& sequenceIds, const QString& classId, const QList<SequenceWindow>& windows);
    // One `sequence_window` or `sequence_reopen` row; a missing or malformed date throws.
    static SequenceWindow windowFrom(const local::Row& row);
    static SequenceReopen reopenFrom(const local::Row& row);

private:
    const ReportImageSource* m_images;
    const ReportReads& m_reads;
};

} // namespace quillora::reportcards
