/*
 * Builds the shared layout of an import page once, hidden parts included, and afterwards changes
 * texts, chips, visibility, enabled states and the preview table. Button clicks leave as signals,
 * which fill() ties to the page's callbacks; the page answers by calling the setters with its new
 * state. The file name, the busy mark, the import permission and the fallback label are stored,
 * and refreshButtons() derives the file and import buttons from them, so the setters can be called
 * in any order.
 */
#include "core/widgets/import_page_frame.h"

#include "core/state/provider_scope.h"
#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/chip.h"
#include "core/widgets/file_saver.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::widgets {

ImportPageFrame::ImportPageFrame(QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 16, 24, 8);
    m_title = makeLabel({}, theme::TextStyle::titleLarge, bar);
    m_title->setObjectName(u"importTitle"_s);
    barRow->addWidget(m_title, 1);
    outer->addWidget(bar);

    auto* body = new CenteredColumn(1160, this);
    outer->addWidget(body, 1);
    QVBoxLayout* column = body->column();
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* card = new QFrame(body);
    card->setObjectName(u"importHowTo"_s);
    // The theme's tonal card: its ground follows the theme, and its texts, the muted note too, take the ink
    // made for that ground.
    card->setProperty("tonalCard", true);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 16, 16, 16);
    cardColumn->setSpacing(8);
    m_howToTitle = makeLabel({}, theme::TextStyle::titleSmall, card);
    m_howToBody = makeLabel({}, theme::TextStyle::bodyMedium, card);
    m_howToBody->setWordWrap(true);
    m_chips = new QWidget(card);
    // The layout installed here is the one setTexts() casts to, so the two must name the same
    // class.
    new WrapLayout(m_chips);
    m_note = makeLabel({}, theme::TextStyle::bodySmall, card);
    m_note->setWordWrap(true);
    setTone(m_note, Tone::muted);
    cardColumn->addWidget(m_howToTitle);
    cardColumn->addWidget(m_howToBody);
    cardColumn->addWidget(m_chips);
    cardColumn->addWidget(m_note);
    column->addWidget(card);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_template = makeButton({}, ButtonVariant::outlined, body);
    m_template->setObjectName(u"importTemplate"_s);
    m_template->setIcon(theme::Icon::icon(u"download"_s, theme::ColorRole::primary));
    m_file = makeButton({}, ButtonVariant::filled, body);
    m_file->setObjectName(u"importFile"_s);
    m_file->setIcon(theme::Icon::icon(u"upload_file"_s, theme::ColorRole::onPrimary));
    buttons->addWidget(m_template);
    buttons->addWidget(m_file);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(m_template, &QPushButton::clicked, this, &ImportPageFrame::templateRequested);
    connect(m_file, &QPushButton::clicked, this, &ImportPageFrame::fileRequested);

    m_message = makeLabel({}, theme::TextStyle::bodyMedium, body);
    m_message->setObjectName(u"importMessage"_s);
    m_message->setWordWrap(true);
    setBold(m_message);
    // Stays hidden until setMessage() gets a value, so an empty label takes no space in the
    // column.
    m_message->hide();
    column->addWidget(m_message);

    m_previewBar = new QWidget(body);
    auto* previewRow = new QHBoxLayout(m_previewBar);
    previewRow->setContentsMargins(0, 0, 0, 0);
    m_summary = makeLabel({}, theme::TextStyle::bodyMedium, m_previewBar);
    m_summary->setObjectName(u"importSummary"_s);
    m_import = makeButton({}, ButtonVariant::filled, m_previewBar);
    m_import->setObjectName(u"importRun"_s);
    previewRow->addWidget(m_summary, 1);
    previewRow->addWidget(m_import);
    m_previewBar->hide();
    column->addWidget(m_previewBar);
    connect(m_import, &QPushButton::clicked, this, &ImportPageFrame::importRequested);

    // An empty place kept for the preview table; its stretch of 1 lets the table take spare height
    // once setPreview() adds one.
    m_tableSlot = new QVBoxLayout;
    m_tableSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_tableSlot, 1);
    column->addStretch(0);
    refreshButtons();
}

void ImportPageFrame::setTexts(const Texts& texts)
{
    m_title->setText(texts.title);
    m_howToTitle->setText(texts.howToTitle);
    m_howToBody->setText(texts.howToBody);
    auto* chips = static_cast<WrapLayout*>(m_chips->layout());
    // takeAt() hands over the layout item but not the chip, which is still a child of m_chips, so
    // both are deleted; it returns null once the layout is empty, which ends the loop. Without
    // this a second call would add its chips after the old ones.
    while (QLayoutItem* item = chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& label : texts.headerLabels) {
        auto* chip = new Chip({label, {}, {}, {}}, m_chips);
        chip->setObjectName(u"importHeaderChip"_s);
        chips->addWidget(chip);
    }
    m_note->setText(texts.note);
    m_note->setVisible(!texts.note.isEmpty());
    m_template->setText(texts.templateButton);
    m_chooseText = texts.chooseButton;
    // The new fallback label reaches the file button only through this call; while a file name is
    // held, the button goes on showing that name.
    refreshButtons();
}

ImportPageFrame* ImportPageFrame::fill(QWidget* page, std::function<void()> chooseFile, std::function<void()> import,
    std::function<void()> downloadTemplate)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new ImportPageFrame(page);
    layout->addWidget(frame);
    // The page is the context object, so the connections end with it. A click calls its function
    // directly, so none of the three may be empty: calling an empty std::function throws.
    connect(frame, &ImportPageFrame::fileRequested, page, std::move(chooseFile));
    connect(frame, &ImportPageFrame::importRequested, page, std::move(import));
    connect(frame, &ImportPageFrame::templateRequested, page, std::move(downloadTemplate));
    return frame;
}

void saveImportTemplate(QWidget* page, const QString& fileName, const QByteArray& bytes, const QString& savedText)
{
    const FileSaver save = state::scopeFor(page).read(fileSaverProvider);
    // The message appears only when the saver returns true.
    if (save(page, fileName, bytes))
        showTransientMessage(page, savedText);
}

void ImportPageFrame::setState(const std::optional<QString>& fileName, bool busy, const std::optional<QString>& message)
{
    setFileName(fileName);
    setBusy(busy);
    setMessage(message);
}

void ImportPageFrame::setFileName(const std::optional<QString>& name)
{
    m_fileName = name;
    refreshButtons();
}

void ImportPageFrame::setBusy(bool busy)
{
    m_busy = busy;
    refreshButtons();
}

void ImportPageFrame::setMessage(const std::optional<QString>& message)
{
    m_message->setText(message.value_or(QString()));
    // A present but empty text still shows the label; only a missing value hides it.
    m_message->setVisible(message.has_value());
}

void ImportPageFrame::setPreview(const QString& summary, const QString& importLabel, bool importEnabled, QWidget* table)
{
    // The frame deletes the old table when another one, or null, arrives, so the caller must drop
    // its own pointer to it, as showImportPreview() does. Passing the same table again keeps the
    // widget and its place and only updates the texts and the button.
    if (m_table != table) {
        delete m_table;
        m_table = table;
        if (table)
            m_tableSlot->addWidget(table);
    }
    m_summary->setText(summary);
    m_import->setText(importLabel);
    m_importEnabled = importEnabled;
    m_previewBar->setVisible(table != nullptr);
    refreshButtons();
}

void ImportPageFrame::refreshButtons()
{
    m_file->setText(m_fileName.value_or(m_chooseText));
    m_file->setEnabled(!m_busy);
    // Permission and busy state are kept apart: with a permitted import, setBusy(true) disables
    // the button and setBusy(false) enables it again without a new preview.
    m_import->setEnabled(!m_busy && m_importEnabled);
    m_import->setIcon(m_busy ? ProgressSpinner::icon(2, theme::ColorRole::onPrimary, m_import)
                             : theme::Icon::icon(u"check"_s, theme::ColorRole::onPrimary));
}

QString importStatusText(const std::optional<QString>& problem, bool imported, const QString& readyText)
{
    // A problem wins over the imported flag, and makeImportStatusCell() picks its tone in the same
    // order, so wording and colour agree.
    if (problem)
        return *problem;
    return imported ? uiTexts().importStatusImported() : readyText;
}

QWidget* makeImportStatusCell(const std::optional<QString>& problem, bool imported, const QString& readyText)
{
    auto* label = makeLabel(importStatusText(problem, imported, readyText), theme::TextStyle::labelLarge);
    label->setObjectName(u"importStatus"_s);
    label->setWordWrap(true);
    setTone(label, problem ? Tone::error : imported ? Tone::muted : Tone::primary);
    return label;
}

} // namespace quillora::widgets
