#pragma once

#include "core/localization/app_language.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::legal {

// The three documents every user accepts, in this order.
enum class LegalDocumentKind { privacy, terms, dataCollection };

// The code stored with an acceptance and used in "/legal/:document": "privacy", "terms", "data_collection".
QString legalDocumentCode(LegalDocumentKind kind);
// The kind of a code, or none for a code that names no document.
std::optional<LegalDocumentKind> legalDocumentKindFromCode(const QString& code);
// Every kind in order.
const QList<LegalDocumentKind>& legalDocumentKinds();

struct LegalSection {
    QString heading;
    QStringList paragraphs;
};

struct LegalDocument {
    LegalDocumentKind kind = LegalDocumentKind::privacy;
    QString version;
    QString title;
    QString updated; // the date of the last change, written out in the document's language
    QList<LegalSection> sections;
    // On a document still to accept: the older version the user accepted, empty when they never accepted it.
    QString acceptedVersion;
};

// The documents in English and in French, each in kind order.
const QList<LegalDocument>& englishLegalDocuments();
const QList<LegalDocument>& frenchLegalDocuments();
const QList<LegalDocument>& legalDocuments(l10n::AppLanguage language);

// The document of a kind in the interface language (French for French, else English).
const LegalDocument& legalDocument(LegalDocumentKind kind, l10n::AppLanguage language);

} // namespace quillora::legal
