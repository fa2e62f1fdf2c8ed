/*
 * Builds the small widgets the scholarship screens are put together from, empties their layouts
 * for a refill, and words their failures. A screen typically clears its layout with
 * clearScholarshipLayout, then adds a spinner, a notice or its content. Failures pass through
 * scholarshipFailureText, and tellStepFailed sets that text into a sentence and shows it.
 */
#include "features/scholarships/presentation/scholarship_view_kit.h"

#include "core/errors/friendly_error.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/scholarships/presentation/scholarship_texts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::scholarships {

QWidget* scholarshipSpinner(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(u"scholarshipLoading"_s);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 24, 0, 24);
    row->addStretch(1);
    row->addWidget(new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, box));
    row->addStretch(1);
    return box;
}

QLabel* scholarshipNotice(const widgets::ShownText& text, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, theme::TextStyle::bodyMedium, parent);
    label->setObjectName(u"scholarshipNotice"_s);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(0, 24, 0, 24);
    widgets::setTone(label, widgets::Tone::muted);
    return label;
}

// The margins and spacing are set after the column is made, and so replace whatever it came with.
QVBoxLayout* scholarshipColumn(QWidget* host, int maxWidth)
{
    QVBoxLayout* column = widgets::fillWithPageColumn(host, maxWidth);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    return column;
}

void clearScholarshipLayout(QLayout* layout)
{
    // takeAt removes the item and hands it over, so index 0 is always the next one and the loop
    // ends when the layout is empty.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so a widget whose own signal led here is still
            // valid when its handler returns. Until then it would stay visible over the new
            // content, hence the hide.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout())
            clearScholarshipLayout(inner);
        // For a widget this frees only the layout's wrapper; a nested layout is its own item and
        // is deleted here, after the call above has dealt with its widgets.
        delete item;
    }
}

QWidget* scholarshipIconChip(
    const QString& icon, theme::Icon::Color colour, const widgets::ShownText& text, QWidget* parent)
{
    auto* chip = new QFrame(parent);
    chip->setObjectName(u"scholarshipChip"_s);
    chip->setProperty("card", true);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 12, 4);
    row->setSpacing(6);
    row->addWidget(new widgets::IconView(icon, 16, colour, chip));
    auto* label = widgets::makeLabel(text, theme::TextStyle::labelLarge, chip);
    label->setObjectName(u"scholarshipChipText"_s);
    row->addWidget(label);
    return chip;
}

QWidget* scholarshipAwaitingCard(widgets::Message title, widgets::Message body, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(u"awaitingApprovalCard"_s);
    card->setProperty("card", true);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    row->addWidget(new widgets::IconView(u"hourglass_top"_s, 32, theme::ColorRole::primary, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* heading = widgets::makeLabel(title, theme::TextStyle::titleMedium, card);
    widgets::setBold(heading);
    texts->addWidget(heading);
    auto* text = widgets::makeLabel(body, theme::TextStyle::bodyMedium, card);
    text->setWordWrap(true);
    texts->addWidget(text);
    row->addLayout(texts, 1);
    return card;
}

// The text is made once, in the language of the call, and does not change with the language
// afterwards.
QString scholarshipFailureText(std::exception_ptr error)
{
    return errors::FriendlyError::from(error, widgets::uiTexts()).oneLine();
}

// A null context is allowed and shows nothing: callers pass a guarded pointer to a widget that may
// have gone while the step ran.
void tellStepFailed(QWidget* context, std::exception_ptr error)
{
    if (context)
        widgets::showErrorMessage(context, stepFailedText(scholarshipFailureText(error)));
}

} // namespace quillora::scholarships
