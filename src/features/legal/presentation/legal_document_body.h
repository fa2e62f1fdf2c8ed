#pragma once

#include "features/legal/domain/legal_document.h"

#include <QScrollArea>

class QVBoxLayout;

namespace quillora::legal {

// One legal document laid out for reading: title, date and version, the maker's line, then every section;
// 24 pixels of space around it, at most 680 wide and centred. Follows the interface language.
class LegalDocumentBody : public QScrollArea {
    Q_OBJECT
public:
    explicit LegalDocumentBody(LegalDocumentKind kind, QWidget* parent = nullptr);

    LegalDocumentKind kind() const { return m_kind; }
    // "Last updated 5 August 2026  ·  Version 1.0", or its French form.
    static QString dateLine(const LegalDocument& document, l10n::AppLanguage language);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showInInterfaceLanguage();
    void show(const LegalDocument& document, l10n::AppLanguage language);

    LegalDocumentKind m_kind;
    QWidget* m_column = nullptr;
};

} // namespace quillora::legal
