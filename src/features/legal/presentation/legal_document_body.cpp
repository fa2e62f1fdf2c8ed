/*
 * Builds a scrollable column of labels from one legal document. The constructor and each language
 * change take the same path: look up the document in the shown language, build a complete new
 * content widget, then swap it for the old one. Nothing is updated in place, so pointers to labels
 * inside the content do not outlive a language change.
 */
#include "features/legal/presentation/legal_document_body.h"

#include "core/widgets/kit.h"
#include "features/legal/presentation/shown_language.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::legal {

namespace {

// Wrapping lets the column's width decide the line breaks; the interaction flag lets a reader
// select and copy the text.
QLabel* wrapped(const QString& text, theme::TextStyle style, QWidget* parent)
{
    QLabel* label = widgets::makeLabel(text, style, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

LegalDocumentBody::LegalDocumentBody(LegalDocumentKind kind, QWidget* parent)
    : QScrollArea(parent)
    , m_kind(kind)
{
    setObjectName(u"legal_document_body"_s);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    showInInterfaceLanguage();
}

void LegalDocumentBody::showInInterfaceLanguage()
{
    const l10n::AppLanguage language = shownLanguage();
    show(legalDocument(m_kind, language), language);
}

void LegalDocumentBody::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        showInInterfaceLanguage();
    QScrollArea::changeEvent(event);
}

QString LegalDocumentBody::dateLine(const LegalDocument& document, l10n::AppLanguage language)
{
    // Any language other than French gets the English wording. A French document updated "5 août
    // 2026" at version "1.0" gives "Mise à jour du 5 août 2026  ·  Version 1.0".
    const QString updated = language == l10n::AppLanguage::fr ? u"Mise à jour du "_s : u"Last updated "_s;
    return updated + document.updated + u"  ·  Version "_s + document.version;
}

void LegalDocumentBody::show(const LegalDocument& document, l10n::AppLanguage language)
{
    auto* content = new QWidget;
    content->setObjectName(u"scrollContent"_s);
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(24, 24, 24, 24);
    m_column = new QWidget(content);
    m_column->setMaximumWidth(680);
    outer->addStretch(1);
    outer->addWidget(m_column, 100);
    outer->addStretch(1);

    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    // With no automatic spacing the gaps are exactly those added below: a section's last paragraph
    // is followed by 8 + 16 = 24, the same as the gap before the first heading.
    column->setSpacing(0);
    QLabel* title = wrapped(document.title, theme::TextStyle::headlineSmall, m_column);
    title->setObjectName(u"legal_document_title"_s);
    column->addWidget(title);
    column->addSpacing(4);
    QLabel* date = wrapped(dateLine(document, language), theme::TextStyle::bodySmall, m_column);
    date->setObjectName(u"legal_document_date"_s);
    widgets::setTone(date, widgets::Tone::muted);
    column->addWidget(date);
    column->addSpacing(4);
    QLabel* owner = wrapped(widgets::uiTexts().legalOwnedBy(), theme::TextStyle::bodySmall, m_column);
    widgets::setTone(owner, widgets::Tone::muted);
    column->addWidget(owner);
    column->addSpacing(24);
    for (const LegalSection& section : document.sections) {
        QLabel* heading = wrapped(section.heading, theme::TextStyle::titleMedium, m_column);
        heading->setObjectName(u"legal_section_heading"_s);
        column->addWidget(heading);
        column->addSpacing(8);
        for (const QString& paragraph : section.paragraphs) {
            column->addWidget(wrapped(paragraph, theme::TextStyle::bodyMedium, m_column));
            column->addSpacing(8);
        }
        column->addSpacing(16);
    }
    column->addStretch(1);
    // takeWidget hands over ownership of the old content, so it is deleted here. On the first call
    // it returns null, and deleting null does nothing.
    delete takeWidget();
    setWidget(content);
}

} // namespace quillora::legal
