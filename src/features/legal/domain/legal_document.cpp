/*
 * Maps document kinds to their stored codes and back, and picks the document list for a language.
 * Each list is built on first use and kept for the rest of the program, so the returned references
 * stay valid. Lookups walk a list in order and stop at the first match.
 */
#include "features/legal/domain/legal_document.h"

#include "features/legal/domain/legal_texts.h"

using namespace Qt::StringLiterals;

namespace quillora::legal {

QString legalDocumentCode(LegalDocumentKind kind)
{
    switch (kind) {
    case LegalDocumentKind::privacy:
        return u"privacy"_s;
    case LegalDocumentKind::terms:
        return u"terms"_s;
    case LegalDocumentKind::dataCollection:
        return u"data_collection"_s;
    }
    // Reached when no case matches: a new kind added without a case would get the code of privacy,
    // and looking that code up would return privacy.
    return u"privacy"_s;
}

std::optional<LegalDocumentKind> legalDocumentKindFromCode(const QString& code)
{
    // For "data_collection" the first two codes differ and the third matches. The comparison is
    // case-sensitive, so "Terms" gives none.
    for (const LegalDocumentKind kind : legalDocumentKinds())
        if (legalDocumentCode(kind) == code)
            return kind;
    return std::nullopt;
}

const QList<LegalDocumentKind>& legalDocumentKinds()
{
    static const QList<LegalDocumentKind> kinds {
        LegalDocumentKind::privacy, LegalDocumentKind::terms, LegalDocumentKind::dataCollection};
    return kinds;
}

const QList<LegalDocument>& englishLegalDocuments()
{
    static const QList<LegalDocument> documents = detail::englishDocuments();
    return documents;
}

const QList<LegalDocument>& frenchLegalDocuments()
{
    static const QList<LegalDocument> documents = detail::frenchDocuments();
    return documents;
}

const QList<LegalDocument>& legalDocuments(l10n::AppLanguage language)
{
    return language == l10n::AppLanguage::fr ? frenchLegalDocuments() : englishLegalDocuments();
}

const LegalDocument& legalDocument(LegalDocumentKind kind, l10n::AppLanguage language)
{
    const QList<LegalDocument>& documents = legalDocuments(language);
    for (const LegalDocument& document : documents)
        if (document.kind == kind)
            return document;
    return documents.first();
}

} // namespace quillora::legal
