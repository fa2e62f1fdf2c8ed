#pragma once

#include "core/localization/document_language.h"

#include "features/reportcards/data/class_cards.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace quillora::reportcards {

class ReportImageSource;
class ReportReads;

// Where released cards are kept: the backend's "report-cards" bucket. Errors (no connection, a refusal) rise.
class CardFileStorage {
public:
    virtual ~CardFileStorage() = default;
    // Stores the PDF at the path, replacing what was there.
    virtual QCoro::Task<> upload(QString path, QByteArray pdf) const = 0;
    virtual QCoro::Task<QByteArray> download(QString path) const = 0;
};

// A card whose signer's profile could not be read: it is not stored without that signature.
class SignerProfileUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The class documents of one release of many cards: each class built afresh (never from the documents of the
// last two minutes) at the first card that needs it, and kept for the release's other cards of that class.
class ReleaseDocuments {
public:
    [[nodiscard]] QCoro::Task<ClassCards> of(CardSources sources, QString schoolId, QString classId, QString termId);

private:
    QHash<QString, ClassCards> m_built;
};

// Releasing a signed term card: the card is drawn with its recorded signatures, stored as one PDF per pupil and
// term, and only then marked released with its path, in one write. A failure at any step leaves the card signed
// with the path it had.
class ReportCardFiles {
public:
    ReportCardFiles(
        const CardFileStorage& storage, const ReportImageSource& images, const ReportReads* reads = nullptr);

    // "<school>/<pupil>/<term>-term.pdf".
    static QString pathFor(const QString& schoolId, const QString& studentId, const QString& termId);

    // Stores and releases the pupil's card of the term; answers the object path. The card is built afresh, with
    // its class built once for the whole release when `release` is given. Throws ReportWorkflowError for a card
    // that is not signed, SignerProfileUnreadable when a recorded signer cannot be shown, and whatever the
    // drawing, the upload or the database raise.
    QCoro::Task<QString> store(l10n::DocumentLanguage language, QString schoolId, QString studentId, QString termId,
        ReleaseDocuments* release = nullptr) const;
    QCoro::Task<QByteArray> download(QString path) const;

private:
    const CardFileStorage& m_storage;
    const ReportImageSource& m_images;
    const ReportReads* m_reads;
};

} // namespace quillora::reportcards
