/*
 * Shows a consent box with a required mark, a link to each legal document and an error line. The
 * caller owns the answer: a click only reports the wanted value through m_onChanged, and the
 * display follows once the caller hands it back through setValue. Both setters end in refresh,
 * which derives the tick and the error from the stored flags, while retranslate rebuilds whatever
 * depends on the language.
 */
#include "features/legal/presentation/consent_checkbox.h"

#include "core/async/run.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/kit.h"
#include "core/widgets/wrap_layout.h"
#include "features/legal/presentation/legal_document_screen.h"
#include "features/legal/presentation/shown_language.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::legal {

ConsentCheckbox::ConsentCheckbox(bool value, std::function<void(bool)> onChanged, bool showError, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
    , m_showError(showError)
    , m_onChanged(std::move(onChanged))
    , m_box(new QCheckBox(this))
    , m_label(widgets::makeLabel({}, theme::TextStyle::bodyMedium, this))
    , m_links(new QWidget(this))
    , m_linkLayout(new widgets::WrapLayout(m_links, 16, 4))
    , m_error(widgets::makeLabel({}, theme::TextStyle::bodySmall, this))
{
    setObjectName(u"consent_checkbox"_s);
    m_box->setObjectName(u"consent_checkbox_box"_s);
    m_box->setChecked(m_value);
    connect(m_box, &QCheckBox::clicked, this, [this](bool checked) {
        // Qt has already flipped the box when clicked arrives. With m_value false, a click is
        // reset to unticked and reported as true. setChecked does not emit clicked, so this cannot
        // loop.
        m_box->setChecked(m_value); // the form decides
        if (m_onChanged)
            m_onChanged(checked);
    });
    m_label->setTextFormat(Qt::RichText);
    m_error->setObjectName(u"consent_checkbox_error"_s);
    m_error->setWordWrap(true);
    widgets::setTone(m_error, widgets::Tone::error);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(m_label);
    texts->addWidget(m_links);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(m_box, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(row);
    layout->addWidget(m_error);

    retranslate();
    refresh();
}

void ConsentCheckbox::retranslate()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_label->setText(u"%1<b style=\"color:%2\"> *</b>"_s.arg(
        texts.legalConsentAgree().toHtmlEscaped(), theme::themeColor(theme::ColorRole::error).name()));
    m_box->setAccessibleName(texts.legalConsentAgree() + u' ' + texts.commonRequired());
    widgets::bindText(m_error, &widgets::UiTexts::legalConsentRequired);
    // takeAt gives up the item but leaves its widget alive under m_links, so both are deleted;
    // otherwise each language change would add a second set of links beside the old one.
    while (QLayoutItem* item = m_linkLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString link = theme::themeColor(theme::ColorRole::primary).name();
    for (const LegalDocument& document : legalDocuments(shownLanguage())) {
        auto* title = new QLabel(u"<a href=\"%1\" style=\"color:%2\">%3</a>"_s.arg(
                                     legalDocumentCode(document.kind), link, document.title.toHtmlEscaped()),
            m_links);
        title->setObjectName(u"consent_link_"_s + legalDocumentCode(document.kind));
        title->setTextFormat(Qt::RichText);
        // The href is the document code, which Qt passes back here as the argument.
        connect(title, &QLabel::linkActivated, this, [this](const QString& code) {
            async::run(showLegalDocument(this, legalDocumentKindForRoute(code)), u"legal document"_s);
        });
        m_linkLayout->addWidget(title);
    }
}

void ConsentCheckbox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ConsentCheckbox::setValue(bool value)
{
    m_value = value;
    refresh();
}

void ConsentCheckbox::setShowError(bool showError)
{
    m_showError = showError;
    refresh();
}

bool ConsentCheckbox::errorShown() const
{
    // Ticking hides the error without clearing m_showError, so unticking brings it back.
    return m_showError && !m_value;
}

void ConsentCheckbox::refresh()
{
    m_box->setChecked(m_value);
    m_error->setVisible(errorShown());
}

// m_label is a direct child of this widget, so its geometry and the event position use the same
// coordinates. The tick is left alone here; the opposite of m_value is only reported.
void ConsentCheckbox::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap on the label flips the box.
    if (event->button() == Qt::LeftButton && m_label->geometry().contains(event->position().toPoint()) && m_onChanged)
        m_onChanged(!m_value);
    QWidget::mouseReleaseEvent(event);
}

} // namespace quillora::legal
