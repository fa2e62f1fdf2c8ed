/*
 * Draws the parts that stand around the marks: the save chip, the status block with its
 * statistics, empty-sheet card and sequence banner, the quick guide and the centred texts.
 * SheetNotices puts them into a layout's column and, on each refresh, shows those that fit the
 * page's state. It passes the figures on to SheetStatus, which updates its labels in place and
 * builds the banner anew only when its content differs. Presses go the other way: SheetStatus
 * sends signals, and SheetNotices turns them into calls on the page.
 */
#include "features/assessment/presentation/mark_sheet_pieces.h"

#include "features/assessment/presentation/mark_sheet_page.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/wrap_layout.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::assessment {

namespace {

using theme::ColorRole;

// How one save state looks. The colour stays a role until it is applied, so that the theme in
// force decides it.
struct SaveLook {
    QString icon;
    ColorRole colour;
};

// The switch has no default, so a compiler can warn when a new state is left out. The return below
// it serves a value outside the enum, which then looks idle.
SaveLook saveLook(SaveState state)
{
    switch (state) {
    case SaveState::idle:
        return {u"cloud_queue"_s, ColorRole::onSurfaceVariant};
    case SaveState::saving:
        return {u"sync"_s, ColorRole::primary};
    case SaveState::saved:
        return {u"cloud_done"_s, ColorRole::success};
    case SaveState::error:
        return {u"error_outline"_s, ColorRole::error};
    }
    return {u"cloud_queue"_s, ColorRole::onSurfaceVariant};
}

// Follows the same pattern as saveLook(), but a value outside the enum gives an empty text.
QString saveText(SaveState state)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    switch (state) {
    case SaveState::idle:
        return texts.gradesSaveStateIdle();
    case SaveState::saving:
        return texts.gradesSaveStateSaving();
    case SaveState::saved:
        return texts.gradesSaveStateSaved();
    case SaveState::error:
        return texts.gradesSaveStateError();
    }
    return {};
}

// The progress bar of the strip: 5 high with rounded ends, filled to entered ÷ total.
class EntryBar : public QWidget {
public:
    explicit EntryBar(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(5);
    }
    void setShare(double share)
    {
        // Clamped so that the fill never runs past the track: a share of 1.2 draws a full bar.
        m_share = std::clamp(share, 0.0, 1.0);
        update();
    }
    double share() const { return m_share; }

protected:
    // The track is painted first and the fill over it: a share of 0.25 on a bar 200 wide fills 50.
    // The radius of 2.5 is half the height, which rounds the ends fully. At 0 the track stays
    // bare. Colours are looked up on each paint, so a repaint picks up a changed theme.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::themeColor(ColorRole::surfaceContainerHighest));
        painter.drawRoundedRect(rect(), 2.5, 2.5);
        if (m_share > 0) {
            painter.setBrush(theme::themeColor(ColorRole::primary));
            painter.drawRoundedRect(QRectF(0, 0, width() * m_share, height()), 2.5, 2.5);
        }
    }

private:
    double m_share = 0;
};

// One chip of the strip: its value in bold and in its colour, then its label, smaller and muted.
QWidget* statChip(const QString& name, const QString& label, ColorRole colour, QLabel** value, QWidget* parent)
{
    auto* chip = new QWidget(parent);
    chip->setObjectName(name);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    *value = widgets::makeLabel({}, theme::TextStyle::titleSmall, chip);
    (*value)->setObjectName(name + u"Value"_s);
    widgets::setBold(*value);
    (*value)->setStyleSheet(u"color: %1;"_s.arg(theme::themeColor(colour).name()));
    row->addWidget(*value);
    auto* text = widgets::makeLabel(label, theme::TextStyle::bodySmall, chip);
    widgets::setTone(text, widgets::Tone::muted);
    row->addWidget(text);
    return chip;
}

} // namespace

// Writes a colour for a style sheet. The opacity multiplies the colour's own alpha instead of
// replacing it: alpha 0.5 at opacity 0.5 gives 0.250. QString::number() writes a decimal point in
// every language, so the text does not vary with the locale.
QString cssColour(const QColor& colour, double opacity)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF() * opacity, 'f', 3));
}

// With `iconOnly` no text label is made, so setState() has to test m_text before it writes to it.
SaveChip::SaveChip(bool iconOnly, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"gradesSaveChip"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(iconOnly ? 0 : 6, 2, iconOnly ? 0 : 8, 2);
    row->setSpacing(4);
    m_icon = new widgets::IconView(u"cloud_queue"_s, 18, ColorRole::onSurfaceVariant, this);
    m_icon->setObjectName(u"gradesSaveChipIcon"_s);
    row->addWidget(m_icon);
    if (!iconOnly) {
        m_text = widgets::makeLabel({}, theme::TextStyle::labelMedium, this);
        m_text->setObjectName(u"gradesSaveChipText"_s);
        m_text->setWordWrap(true);
        row->addWidget(m_text, 1);
    }
    m_state = SaveState::error; // so that the first setState draws
    setState(SaveState::idle);
}

// A repeated state ends here, which spares setting the icon, texts and style sheet again.
void SaveChip::setState(SaveState state)
{
    if (state == m_state)
        return;
    m_state = state;
    const SaveLook look = saveLook(state);
    m_icon->setName(look.icon);
    m_icon->setColor(look.colour);
    // Set in both forms of the chip: without a label beside the icon, the tooltip and the
    // accessible name are what puts the state into words.
    setToolTip(saveText(state));
    setAccessibleName(saveText(state));
    if (m_text) {
        m_text->setText(saveText(state));
        m_text->setStyleSheet(u"color: %1;"_s.arg(theme::themeColor(look.colour).name()));
    }
}

// Builds the statistics strip, the card for a sheet without columns and the frame of the banner
// once. Figures and visibility come later, from refresh(), so a new SheetStatus shows no values
// until it is called.
SheetStatus::SheetStatus(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"gradesStatus"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* strip = new QWidget(this);
    strip->setObjectName(u"gradesStats"_s);
    auto* stripColumn = new QVBoxLayout(strip);
    stripColumn->setContentsMargins(0, 0, 0, 0);
    stripColumn->setSpacing(6);
    auto* chips = new QWidget(strip);
    m_chips = new widgets::WrapLayout(chips, 24, 4);
    m_chips->setContentsMargins(0, 0, 0, 0);
    // refreshStatistics() fills the chips by position, so its list of values must keep this order
    // and length.
    const QList<std::tuple<QString, QString, ColorRole>> shapes {
        {u"gradesStatClassAvg"_s, texts.gradesStatClassAvg(), ColorRole::primary},
        {u"gradesStatPass"_s, texts.gradesStatPass(), ColorRole::success},
        {u"gradesStatStudents"_s, texts.gradesStatStudents(), ColorRole::onSurface},
        {u"gradesStatEntered"_s, texts.gradesStatEntered(), ColorRole::onSurface},
        {u"gradesStatShowing"_s, texts.gradesStatShowing(), ColorRole::tertiary},
    };
    for (const auto& [name, label, colour] : shapes) {
        QLabel* value = nullptr;
        QWidget* chip = statChip(name, label, colour, &value, chips);
        m_chips->addWidget(chip);
        m_values.append(value);
        // After the loop this is the last chip made. The chip that counts the search's matches
        // therefore has to stay last in the list.
        m_showing = chip;
    }
    stripColumn->addWidget(chips);
    m_bar = new EntryBar(strip);
    m_bar->setObjectName(u"gradesEnteredBar"_s);
    stripColumn->addWidget(m_bar);
    column->addWidget(strip);

    m_noColumns = new QFrame(this);
    m_noColumns->setObjectName(u"gradesNoColumns"_s);
    m_noColumns->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one frame, so the background and the round corners do not pass to
    // the label and the button inside it.
    m_noColumns->setStyleSheet(u"#gradesNoColumns { background: %1; border-radius: 12px; }"_s.arg(
        cssColour(theme::themeColor(ColorRole::secondaryContainer), 0.5)));
    auto* noColumnsRow = new widgets::WrapLayout(m_noColumns, 12, 8);
    noColumnsRow->setContentsMargins(16, 12, 16, 12);
    auto* noColumnsText
        = widgets::makeLabel(&widgets::UiTexts::gradesNoColumnsYet, theme::TextStyle::bodyMedium, m_noColumns);
    noColumnsText->setObjectName(u"gradesNoColumnsText"_s);
    noColumnsRow->addWidget(noColumnsText);
    m_addFirst
        = widgets::makeButton(&widgets::UiTexts::gradesAddFirstColumn, widgets::ButtonVariant::filled, m_noColumns);
    m_addFirst->setObjectName(u"gradesAddFirstColumn"_s);
    widgets::setButtonIcon(m_addFirst, u"add"_s);
    connect(m_addFirst, &QPushButton::clicked, this, &SheetStatus::addColumn);
    noColumnsRow->addWidget(m_addFirst);
    column->addWidget(m_noColumns);

    m_banner = new QFrame(this);
    m_banner->setObjectName(u"gradesSequenceBanner"_s);
    m_banner->setAttribute(Qt::WA_StyledBackground);
    m_banner->setStyleSheet(u"#gradesSequenceBanner { background: %1; border-radius: 12px; }"_s.arg(
        theme::themeColor(ColorRole::surfaceContainerHigh).name()));
    m_bannerColumn = new QVBoxLayout(m_banner);
    m_bannerColumn->setContentsMargins(16, 12, 16, 12);
    m_bannerColumn->setSpacing(8);
    // Hidden until refreshBanner() finds a sequence to report.
    m_banner->hide();
    column->addWidget(m_banner);
}

// Brings all three blocks up to date from one view, so they show the same moment of the sheet.
void SheetStatus::refresh(const StatusView& view)
{
    refreshStatistics(view);
    // The card needs a chosen subject: without one, a missing column says nothing yet. Members who
    // may not write see its text without the button.
    m_noColumns->setVisible(view.sheet->offeringId() && view.sheet->columns().isEmpty());
    m_addFirst->setVisible(view.sheet->canWrite());
    refreshBanner(*view.sheet);
}

void SheetStatus::refreshStatistics(const StatusView& view)
{
    const SheetSummary& summary = view.figures->summary;
    const std::optional<int> pass = summary.passPercent();
    // One text for each chip, in the order in which the constructor made them. A dash stands for
    // an average or a pass share that does not exist, so that it is not taken for a zero.
    const QStringList values {
        summary.classAverage ? MarkSheetFigures::fixed(*summary.classAverage, 1) + u"/20"_s : u"-"_s,
        pass ? widgets::uiTexts().percentText(*pass) : u"-"_s,
        QString::number(view.sheet->students().size()),
        QString::number(summary.entered) + u"/"_s + QString::number(summary.total),
        QString::number(view.visible),
    };
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Setting only texts that differ spares the labels needless layout work, as a refresh can
        // follow each change of the sheet.
        if (m_values[i]->text() != values[i])
            m_values[i]->setText(values[i]);
    }
    const bool showing = !view.searchText.isEmpty();
    // isVisibleTo() asks whether the chip would show if this widget did. isVisible() would be
    // false for as long as the page itself is hidden, and the comparison would then go wrong.
    if (m_showing->isVisibleTo(this) != showing) {
        m_showing->setVisible(showing);
        // The row has to be measured again, now that it has one chip more or fewer.
        m_chips->invalidate();
    }
    // The conversion to double comes before the division, as whole numbers would give 0 for each
    // part: 30 of 120 has to become 0.25. A total of 0 gives an empty bar instead of a division by
    // zero. The cast holds because the constructor makes m_bar an EntryBar.
    static_cast<EntryBar*>(m_bar)->setShare(summary.total ? double(summary.entered) / summary.total : 0.0);
}

// Collects the sequences that are closed or not yet open, compares them with what the banner
// already shows and builds its lines again only after a difference.
void SheetStatus::refreshBanner(const MarkSheetState& sheet)
{
    // The sequences that some column belongs to, in the term's order, by entry state.
    QStringList closedIds;
    QStringList closedNames;
    QStringList waitingNames;
    for (const repositories::SequenceRow& sequence : sheet.sequences()) {
        // A sequence that no column of this sheet belongs to is left out, since its lock changes
        // nothing here.
        const bool used = std::any_of(sheet.columns().begin(), sheet.columns().end(),
            [&](const MarkColumn& column) { return column.sequenceId == sequence.id; });
        const std::optional<reportcards::EntryState> state = sheet.entryState(sequence.id);
        if (!used || !state)
            continue;
        // Other entry states add nothing, so a sequence open for entry does not appear in the
        // banner.
        if (*state == reportcards::EntryState::closed) {
            closedIds.append(sequence.id);
            closedNames.append(sequence.name);
        } else if (*state == reportcards::EntryState::notYetOpen) {
            waitingNames.append(sequence.name);
        }
    }
    // Everything the banner depends on in one text: closed ids, waiting names, the right to
    // reopen, closed names. Closed "a" named "First", waiting "Third" and the right to reopen give
    // "a|Third|1|First". Whatever else the banner comes to show must be added here, or its changes
    // will not appear. With nothing to report the text is "||0|" or "||1|", not empty.
    const QString shape = closedIds.join(u',') + u'|' + waitingNames.join(u',') + u'|'
        + QString::number(sheet.canReopen()) + u'|' + closedNames.join(u',');
    // Keeping the widgets while nothing differs leaves a reopen button in place through refreshes
    // that do not concern it.
    if (shape == m_bannerShape)
        return;
    m_bannerShape = shape;
    // takeAt() hands over the layout item, which is deleted here; the widget in it is separate and
    // needs its own deletion. deleteLater() is used for it because a refresh can be set off by a
    // click on one of these very buttons.
    while (QLayoutItem* item = m_bannerColumn->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_banner->setVisible(!closedIds.isEmpty() || !waitingNames.isEmpty());
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (!closedIds.isEmpty()) {
        auto* line = new QWidget(m_banner);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new widgets::IconView(u"lock"_s, 18, ColorRole::onSurfaceVariant, line), 0, Qt::AlignTop);
        auto* text = widgets::makeLabel(
            texts.gradesLockedBanner(closedNames.join(u", "_s)), theme::TextStyle::bodyMedium, line);
        text->setObjectName(u"gradesLockedBanner"_s);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        m_bannerColumn->addWidget(line);
        // Those who may reopen get one button for each closed sequence; the others get a line of
        // text in its place.
        if (sheet.canReopen()) {
            auto* buttons = new QWidget(m_banner);
            auto* buttonRow = new widgets::WrapLayout(buttons, 8, 8);
            buttonRow->setContentsMargins(0, 0, 0, 0);
            // closedIds and closedNames are filled together, so one index fits both.
            for (qsizetype i = 0; i < closedIds.size(); ++i) {
                auto* button = widgets::makeButton(texts.labelledText(texts.gradesReopen(), closedNames[i]),
                    widgets::ButtonVariant::outlined, buttons);
                button->setObjectName(u"gradesReopenButton"_s);
                widgets::setButtonIcon(button, u"lock_open"_s);
                // The id is copied into the handler, as the list is gone by the time the button is
                // pressed.
                const QString id = closedIds[i];
                connect(button, &QPushButton::clicked, this, [this, id] { Q_EMIT reopen(id); });
                buttonRow->addWidget(button);
            }
            m_bannerColumn->addWidget(buttons);
        } else {
            auto* ask = widgets::makeLabel(&widgets::UiTexts::gradesLockedAsk, theme::TextStyle::bodySmall, m_banner);
            ask->setObjectName(u"gradesLockedAsk"_s);
            ask->setWordWrap(true);
            widgets::setTone(ask, widgets::Tone::muted);
            m_bannerColumn->addWidget(ask);
        }
    }
    // Waiting sequences get a line without a button, and this line can stand below the one for the
    // closed sequences.
    if (!waitingNames.isEmpty()) {
        auto* text = widgets::makeLabel(
            texts.gradesNotYetOpenBanner(waitingNames.join(u", "_s)), theme::TextStyle::bodyMedium, m_banner);
        text->setObjectName(u"gradesNotYetOpenBanner"_s);
        text->setWordWrap(true);
        m_bannerColumn->addWidget(text);
    }
}

// A card without state of its own: SheetNotices shows or hides it by the page's help flag.
QuickGuideCard::QuickGuideCard(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"gradesQuickGuide"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#gradesQuickGuide { background: %1; border-radius: 12px; }"_s.arg(
        cssColour(theme::themeColor(ColorRole::secondaryContainer), 0.5)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    auto* title = widgets::makeLabel(&widgets::UiTexts::gradesQuickGuideTitle, theme::TextStyle::titleSmall, this);
    widgets::setBold(title);
    column->addWidget(title);
    auto* body = widgets::makeLabel(&widgets::UiTexts::gradesQuickGuideBody, theme::TextStyle::bodySmall, this);
    body->setObjectName(u"gradesQuickGuideBody"_s);
    body->setWordWrap(true);
    column->addWidget(body);
}

// Tells two reasons for an empty screen apart: there is no class to mark at all, or there are
// classes and the choice is still to be made.
QString placeholderText(const MarkSheetState& sheet)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    return sheet.classes().isEmpty() ? texts.gradesNoClassesToMark() : texts.gradesPickClassAndSubject();
}

// The label starts empty. The caller gives it its text, either bound to an interface text or set
// on refresh.
QLabel* makeCentredText(const QString& objectName, QWidget* parent)
{
    auto* label = widgets::makeLabel({}, theme::TextStyle::bodyMedium, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    widgets::setTone(label, widgets::Tone::muted);
    return label;
}

// Adds the parts from top to bottom in the order they are to stand. The two centred texts have a
// stretch of 1, so whichever is shown takes the spare height. The handlers hold the page by
// reference, so it has to outlive m_status, whose end also ends the connections. Has to run before
// refresh(), which uses the members set here.
void SheetNotices::addTo(QVBoxLayout* column, MarkSheetPage& page, QWidget* parent)
{
    m_guide = new QuickGuideCard(parent);
    column->addWidget(m_guide);
    m_placeholder = makeCentredText(u"gradesPlaceholder"_s, parent);
    column->addWidget(m_placeholder, 1);
    m_status = new SheetStatus(parent);
    QObject::connect(m_status, &SheetStatus::addColumn, m_status, [&page] { page.addAssessment(); });
    QObject::connect(m_status, &SheetStatus::reopen, m_status, [&page](const QString& id) { page.reopen(id); });
    column->addWidget(m_status);
    m_noPupils = makeCentredText(u"gradesNoPupils"_s, parent);
    widgets::bindText(m_noPupils, &widgets::UiTexts::gradesNoPupilsInClass);
    column->addWidget(m_noPupils, 1);
}

// Answers true when there are marks to lay out: a subject is chosen and its class has pupils.
// Otherwise one of the two centred texts explains the gap, never both, because the one about
// missing pupils also needs a chosen subject.
bool SheetNotices::refresh(const MarkSheetPage& page)
{
    const MarkSheetState& sheet = page.sheet();
    const bool chosen = sheet.offeringId().has_value();
    m_guide->setVisible(page.helpShown());
    m_placeholder->setVisible(!chosen);
    // The text can change while it is on show, for instance once the classes arrive, so it is
    // compared on each refresh.
    if (const QString text = placeholderText(sheet); m_placeholder->text() != text)
        m_placeholder->setText(text);
    m_status->setVisible(chosen);
    const bool noPupils = chosen && sheet.students().isEmpty();
    m_noPupils->setVisible(noPupils);
    // The view only points to the sheet and the figures and is used up within this call. Without a
    // subject the hidden status block is not refreshed and keeps its last content.
    if (chosen)
        m_status->refresh(StatusView {&sheet, &page.figures(), int(page.visible().size()), page.searchText()});
    return chosen && !noPupils;
}

} // namespace quillora::assessment
