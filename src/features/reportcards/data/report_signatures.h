#pragma once

#include "quillora_domain/report_template/report_template.h"
#include "quillora_domain/reportcards/report_card_document.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::reportcards {

class ReportImageSource;
class ReportReads;

using domain::templates::ReportPeriod;

// The person every card of a build is signed as.
struct SignAs {
    QString personId;
    SignerRole role = SignerRole::principal;
};

// Cards with their signers, and the signers whose profile could not be read (left off the cards).
struct SignedCards {
    QList<ReportCardDocument> documents;
    QStringList unreadSigners; // person ids, in the order first met
};

// The signature step of a build: who signs which card (`signAs`, else the signatures recorded in `report_card`
// for term and annual cards), one profile read per signer, however many cards they signed, each bounded by 8
// seconds. A vice-principal's signature comes before the principal's.
QCoro::Task<SignedCards> addSignatures(const ReportReads& reads, const ReportImageSource& images,
    QList<ReportCardDocument> documents, QString schoolId, QString termId, ReportPeriod period,
    std::optional<SignAs> signAs);

} // namespace quillora::reportcards
