/*
 * Builds the read-only widget trees that show one broadsheet: summary tiles, analytics charts, a
 * report with tables, and a list of pupils whose marks unfold. Each builder reads the sheet while
 * it runs and puts finished texts and numbers into labels and small painted widgets, so a changed
 * sheet needs a new view. The three page-sized builders fill a content widget without a parent and
 * hand it to a scroll area as their last step. They share the tiles, the rank slots and the card
 * frames, which keeps figures and spacing alike between views.
 */
#include "features/broadsheets/presentation/academia_views.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/wrap_layout.h"
#include "features/broadsheets/data/academia_format.h"
#include "features/broadsheets/data/report_sections.h"
#include "quillora_domain/grading/decimal_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::broadsheets {
namespace {

using theme::TextStyle;

// The area takes ownership of `content`, which is why callers create it without a parent. The
// content needs its layout before this call, as Qt does not show a widget whose layout is added
// after setWidget(). Being resizable, it follows the width of the viewport.
QScrollArea* scrolling(QWidget* content, const QString& name, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}

// The ignored width hint and the zero minimum let the label become narrower than its text, so a
// long heading cannot force the whole list wider than the screen. The tooltip still gives the full
// text.
QLabel* oneLine(const QString& text, TextStyle style, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, style, parent);
    label->setToolTip(text);
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// The tooltip repeats the whole text because the label may show only part of it.
widgets::OneLineLabel* elided(const QString& text, QWidget* parent)
{
    auto* label = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide, parent);
    label->setText(text);
    label->setToolTip(text);
    return label;
}

// A text in a slot of fixed width, cut with an ellipsis.
QLabel* slotText(const QString& text, int width, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, TextStyle::bodyMedium, parent);
    label->setFixedWidth(width);
    label->setToolTip(text);
    // The style must be applied before measuring, otherwise the width would be taken with a font
    // other than the one shown. The text is cut just once, which is enough because the slot's
    // width is fixed.
    label->ensurePolished();
    if (QFontMetricsF(label->font()).horizontalAdvance(text) > width)
        label->setText(QFontMetrics(label->font()).elidedText(text, Qt::ElideRight, width));
    return label;
}

// Pupils' ranks in bold, in slots as wide as the widest of them and at least `width`: a long rank ("397th (tie)")
// is shown whole rather than cut.
QList<QLabel*> rankSlots(const QList<BroadsheetRow>& rows, int width, QWidget* parent)
{
    // Works in two passes: the first creates the labels and finds the widest, the second gives
    // that width to them all. The list keeps the order of `rows`, so callers can pair labels and
    // rows by index.
    QList<QLabel*> slots;
    int widest = width;
    for (const BroadsheetRow& row : rows) {
        // A row without a rank still gets an empty label, which keeps the indexes in step and the
        // names aligned.
        auto* rank = widgets::makeLabel(
            row.rank ? acRank(widgets::uiTexts(), *row.rank, row.tie) : QString(), TextStyle::bodyMedium, parent);
        widgets::setBold(rank);
        rank->ensurePolished();
        // The hint is read after the bold font and the style are applied, with 2 pixels to spare.
        // With a `width` of 52, a rank whose hint is 70 sets every slot to 72.
        widest = std::max(widest, rank->sizeHint().width() + 2);
        slots.append(rank);
    }
    for (QLabel* rank : std::as_const(slots))
        rank->setFixedWidth(widest);
    return slots;
}

// A flat outlined card: the title row (icon in the primary colour) and the content below.
QFrame* panel(const QString& title, const QString& icon, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setProperty("card", true);
    // The callers cast the card's layout back to QVBoxLayout to append their lines, so this has to
    // stay a vertical box.
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    // Without an icon the title starts at the card's left margin instead of after an empty slot.
    if (!icon.isEmpty())
        top->addWidget(new widgets::IconView(icon, 20, theme::ColorRole::primary, card));
    top->addWidget(widgets::makeLabel(title, TextStyle::titleSmall, card), 1);
    column->addLayout(top);
    return card;
}

// All ranks are made before the first line is laid out, because the slot width depends on every
// row. The name takes the stretch, so the averages line up at the right edge.
QWidget* peoplePanel(const QString& title, const QList<BroadsheetRow>& rows, const QString& icon, QWidget* parent)
{
    QFrame* card = panel(title, icon, parent);
    const QList<QLabel*> ranks = rankSlots(rows, 52, card);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const BroadsheetRow& row = rows[i];
        auto* line = new QHBoxLayout;
        line->addWidget(ranks[i]);
        line->addWidget(elided(row.name + u"  ·  "_s + row.className, card), 1);
        line->addWidget(widgets::makeLabel(acNum(row.average), TextStyle::bodyMedium, card));
        qobject_cast<QVBoxLayout*>(card->layout())->addLayout(line);
    }
    return card;
}

// A bar filled to value / 20, in the primary colour from the pass mark on, else in the error colour.
class Bar : public QWidget {
public:
    // The height is fixed and only the width grows, so bars in one panel differ in their filled
    // share and not in thickness.
    Bar(std::optional<double> value, QWidget* parent)
        : QWidget(parent)
        , m_value(value)
    {
        setFixedHeight(10);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::themeColor(theme::ColorRole::surfaceContainerHighest));
        painter.drawRoundedRect(rect(), 5, 5);
        // A missing value counts as 0 and leaves the track empty. The clamp keeps the fill inside
        // the track for values outside the scale: 13 of 20 gives 0.65, or 130 pixels of a 200
        // pixel bar, while 21 still gives 1.
        const double share = std::clamp(m_value.value_or(0) / Broadsheet::scale, 0.0, 1.0);
        if (share <= 0)
            return;
        // A value exactly at the pass mark already takes the primary colour.
        painter.setBrush(theme::themeColor(
            m_value.value_or(0) >= Broadsheet::passMark ? theme::ColorRole::primary : theme::ColorRole::error));
        painter.drawRoundedRect(QRectF(0, 0, width() * share, height()), 5, 5);
    }

private:
    std::optional<double> m_value;
};

// One line of a bar chart. `value` is the mean that sets the bar's length and is printed beside
// it; `note` is a ready-made text, here the pass rate.
struct ChartBar {
    QString label;
    QString note;
    std::optional<double> value;
};

// Label, value and note have fixed widths and only the bar stretches, so the bars of all lines
// start and end at the same place and their lengths can be compared.
QWidget* barsPanel(const QString& title, const QList<ChartBar>& items, QWidget* parent)
{
    QFrame* card = panel(title, {}, parent);
    for (const ChartBar& item : items) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        // The label is cut to its slot before layout, since a longer name would otherwise be
        // clipped without an ellipsis.
        line->addWidget(slotText(item.label, 130, card));
        line->addWidget(new Bar(item.value, card), 1);
        auto* value = widgets::makeLabel(acNum(item.value), TextStyle::bodyMedium, card);
        value->setFixedWidth(56);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(value);
        auto* note = widgets::makeLabel(item.note, TextStyle::bodySmall, card);
        widgets::setTone(note, widgets::Tone::muted);
        note->setFixedWidth(44);
        note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(note);
        qobject_cast<QVBoxLayout*>(card->layout())->addLayout(line);
    }
    return card;
}

// One column of the spread: the count, the bar (90 × count / largest + 2 high) and the band's label.
class BandColumn : public QWidget {
public:
    // The largest band gets 92 of the 94 pixels; with a largest count of 6, a count of 3 gets 47.
    // The extra 2 leave a thin line for an empty band, and the lower limit of 1 avoids a division
    // by zero.
    BandColumn(int count, int largest, QWidget* parent)
        : QWidget(parent)
        , m_height(90.0 * count / std::max(1, largest) + 2)
    {
        setFixedHeight(94);
        setMinimumWidth(16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor fill = theme::themeColor(theme::ColorRole::primary);
        fill.setAlphaF(0.45);
        // The bar takes 70% of the column but at most 44 pixels, so a wide window spreads the bars
        // apart instead of fattening them.
        const double barWidth = std::min(44.0, width() * 0.7);
        // Measuring from the bottom edge makes all the bars stand on one base line.
        painter.fillRect(QRectF((width() - barWidth) / 2, height() - m_height, barWidth, m_height), fill);
    }

private:
    double m_height;
};

// Heights are relative to the fullest band, so that count must be known before the first column is
// made. Starting from 1 keeps a sheet without averages at bare base lines.
QWidget* distributionPanel(const Broadsheet& sheet, QWidget* parent)
{
    const l10n::AppLocalizations& texts = widgets::uiTexts();
    QFrame* card = panel(texts.acDistribution(), {}, parent);
    const QList<AverageBand> bands = sheet.distribution();
    int largest = 1;
    for (const AverageBand& band : bands)
        largest = std::max(largest, band.count);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (const AverageBand& band : bands) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        // The stretch pushes count, bar and label down together. As the bar widgets share one
        // height, the counts form a level row above them whatever the bars show.
        column->addStretch(1);
        auto* count = widgets::makeLabel(QString::number(band.count), TextStyle::bodySmall, card);
        count->setAlignment(Qt::AlignCenter);
        column->addWidget(count);
        column->addWidget(new BandColumn(band.count, largest, card));
        auto* label = widgets::makeLabel(band.label, TextStyle::bodySmall, card);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        row->addLayout(column, 1);
    }
    // The holder gives the chart a fixed height inside the card. Setting the layout on it also
    // moves the labels and bars, created as children of the card, over to the holder.
    auto* holder = new QWidget(card);
    holder->setFixedHeight(140);
    holder->setLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    card->layout()->addWidget(holder);
    return card;
}

// For summaries that carry two counts. Department figures already hold their rate and go to
// acPercent() directly.
QString percentOf(const l10n::AppLocalizations& texts, int part, int whole)
{
    return acPercent(texts, shareOf(part, whole));
}

} // namespace

// Labels and values come ready as pairs from acSummaryItems(), so a figure added there gets a tile
// here without further change. The wrap layout moves tiles that do not fit onto the next row.
QWidget* makeSummaryTiles(const Broadsheet& sheet, bool compact, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(compact ? u"ac-tiles-compact"_s : u"ac-tiles"_s);
    auto* wrap = new widgets::WrapLayout(holder, 8, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const auto& [label, value] : acSummaryItems(sheet, widgets::uiTexts())) {
        auto* tile = new QFrame(holder);
        tile->setProperty("outlinedBox", true);
        // Compact tiles get one exact width so that they form even columns; the others may grow
        // with a long caption or value.
        if (compact)
            tile->setFixedWidth(126);
        else
            tile->setMinimumWidth(120);
        auto* column = new QVBoxLayout(tile);
        // Narrow side margins: a compact tile's 126 hold "Avec une moyenne" on one line.
        column->setContentsMargins(8, 10, 8, 10);
        column->setSpacing(2);
        auto* shown = widgets::makeLabel(value, TextStyle::titleLarge, tile);
        widgets::setBold(shown);
        column->addWidget(shown);
        auto* caption = widgets::makeLabel(label, TextStyle::bodySmall, tile);
        widgets::setTone(caption, widgets::Tone::muted);
        column->addWidget(caption);
        wrap->addWidget(tile);
    }
    return holder;
}

// Stacks the panels in one column. The tiles are optional, and the class and department charts
// appear only when there are at least two entries to compare.
QWidget* makeAnalyticsView(
    bool showTiles, const Broadsheet& sheet, const SheetHeading& heading, bool phone, QWidget* parent)
{
    const l10n::AppLocalizations& texts = widgets::uiTexts();
    // No parent here: the scroll area adopts the widget at the end.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    if (showTiles)
        column->addWidget(makeSummaryTiles(sheet, false, content));

    // The cast gives both branches of the conditional a common type. A phone stacks the two
    // panels, a wider window puts them side by side.
    QBoxLayout* people = phone ? static_cast<QBoxLayout*>(new QVBoxLayout) : new QHBoxLayout;
    people->setSpacing(16);
    // Equal stretch gives the panels the same width side by side, and the top alignment keeps a
    // shorter one from being pulled to the height of its neighbour.
    people->addWidget(peoplePanel(texts.acTop(), sheet.top(), u"emoji_events"_s, content), 1, Qt::AlignTop);
    people->addWidget(peoplePanel(texts.acBottom(), sheet.bottom(), u"trending_down"_s, content), 1, Qt::AlignTop);
    column->addLayout(people);

    QList<ChartBar> subjects;
    // The rate counts passes among the pupils with a mark in the subject and not among the whole
    // class: 12 passes among 30 marked pupils is the share of 12 in 30, even in a class of 40.
    for (const SubjectSummary& subject : sheet.subjectSummaries)
        subjects.append({subject.name, percentOf(texts, subject.passed, subject.marked), subject.mean});
    column->addWidget(barsPanel(texts.acBySubject(), subjects, content));

    if (sheet.classSummaries.size() > 1) {
        QList<ChartBar> classes;
        // Here the base is the number of pupils who have an average.
        for (const ClassSummary& klass : sheet.classSummaries)
            classes.append({klass.className, percentOf(texts, klass.passed, klass.withAverage), klass.mean});
        column->addWidget(barsPanel(texts.acByClass(), classes, content));
    }
    // The heading can switch department averages off even when the sheet has several departments.
    if (heading.showDepartmentAverages && sheet.departments.size() > 1) {
        QList<ChartBar> departments;
        for (const DepartmentFigure& figure : sheet.departmentFigures())
            departments.append({acDepartmentName(texts, figure.name), acPercent(texts, figure.passRate), figure.mean});
        column->addWidget(barsPanel(texts.acByDepartment(), departments, content));
    }
    column->addWidget(distributionPanel(sheet, content));
    column->addStretch(1);
    return scrolling(content, u"ac-analytics"_s, parent);
}

// Lays out a single page from top to bottom: heading lines, tiles, one table for each section,
// brand line. Each table sits in its own sideways scroll area, so a wide one scrolls alone while
// the page keeps its width.
QWidget* makeReportView(const Broadsheet& sheet, const SheetHeading& heading, bool phone, QWidget* parent)
{
    const l10n::AppLocalizations& texts = widgets::uiTexts();
    auto* content = new QWidget;
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(phone ? 8 : 24, 16, phone ? 8 : 24, 16);
    auto* page = new QFrame(content);
    page->setProperty("outlinedBox", true);
    page->setMaximumWidth(860);
    // Only the page has a stretch factor, so it takes the width until it reaches 860. Beyond that
    // the two expanding spacers share the rest and keep it centred.
    outer->addStretch(0);
    outer->addWidget(page, 1, Qt::AlignTop);
    outer->addStretch(0);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(phone ? 12 : 24, 20, phone ? 12 : 24, 16);
    column->setSpacing(12);

    const auto centred = [page, column](const QString& text, TextStyle style, bool bold) {
        auto* label = widgets::makeLabel(text, style, page);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        if (bold)
            widgets::setBold(label);
        column->addWidget(label);
    };
    centred(heading.title, TextStyle::titleMedium, true);
    centred(heading.subtitle, TextStyle::bodySmall, false);
    // Without a class master no label is added, so no blank line is left.
    if (heading.classMaster)
        centred(*heading.classMaster, TextStyle::bodySmall, false);
    column->addWidget(makeSummaryTiles(sheet, false, page));

    for (const ReportSection& section : acReportSections(sheet, texts, heading.showDepartmentAverages)) {
        column->addWidget(widgets::makeLabel(section.title, TextStyle::titleSmall, page));
        // Created without a parent because the sideways scroll area below takes it over.
        auto* table = new QFrame;
        // Off the phone a table is never squeezed below 780; a narrower page scrolls it sideways.
        // On a phone the cells alone decide how narrow it may become.
        if (!phone)
            table->setMinimumWidth(780);
        auto* grid = new QGridLayout(table);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(0);
        grid->setVerticalSpacing(0);
        const auto cell = [table](const QString& text, bool bold, bool right, bool header) {
            auto* label = widgets::makeLabel(text, TextStyle::bodySmall, table);
            label->setContentsMargins(8, 6, 8, 6);
            label->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            if (bold)
                widgets::setBold(label);
            label->setProperty(header ? "shadedRow" : "ruledRow", true);
            return label;
        };
        // The heading's alignment is decided from the body rows, so it stands on the same side as
        // the values beneath it.
        for (qsizetype c = 0; c < section.headers.size(); ++c)
            grid->addWidget(cell(section.headers[c], true, acNumericColumn(section.rows, int(c)), true), 0, int(c));
        // Grid row 0 holds the headings, and each body row then takes two grid rows, one for its
        // cells and one for the divider. Body row 0 uses grid rows 1 and 2, body row 1 uses 3 and
        // 4.
        for (qsizetype r = 0; r < section.rows.size(); ++r) {
            for (qsizetype c = 0; c < section.rows[r].size(); ++c)
                grid->addWidget(cell(section.rows[r][c], false, acNumericColumn(section.rows, int(c)), false),
                    int(r) * 2 + 1, int(c));
            grid->addWidget(widgets::makeDivider(table), int(r) * 2 + 2, 0, 1, int(section.headers.size()));
        }
        // The first column takes the spare width, so the others stay close to the width of their
        // contents.
        grid->setColumnStretch(0, 1);
        auto* sideways = new QScrollArea(page);
        sideways->setFrameShape(QFrame::NoFrame);
        sideways->setWidgetResizable(true);
        sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sideways->setWidget(table);
        // With no vertical scroll bar the area has to be tall enough for the whole table. The hint
        // is read after the grid is filled, and 18 more leave room for the horizontal bar.
        sideways->setMinimumHeight(table->sizeHint().height() + 18);
        column->addWidget(sideways);
    }
    auto* brand = widgets::makeLabel(texts.printBrandMark(), TextStyle::bodySmall, page);
    brand->setAlignment(Qt::AlignCenter);
    QFont mono(u"Courier"_s);
    // The hint makes Qt choose another fixed-width font where Courier is not installed.
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(8);
    brand->setFont(mono);
    column->addWidget(brand);
    return scrolling(content, u"ac-report"_s, parent);
}

// Builds one card for each pupil with rank, name, remark and average, and a hidden block of marks
// that the arrow button shows. All blocks are built at once, so unfolding one only changes its
// visibility.
QWidget* makeSheetList(
    const Broadsheet& sheet, const SheetHeading& heading, std::function<void()> asPages, QWidget* parent)
{
    const l10n::AppLocalizations& texts = widgets::uiTexts();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(oneLine(heading.title, TextStyle::titleSmall, content));
    auto* subtitle = oneLine(heading.subtitle, TextStyle::bodySmall, content);
    widgets::setTone(subtitle, widgets::Tone::muted);
    titles->addWidget(subtitle);
    top->addLayout(titles, 1);
    auto* pages = widgets::makeButton(texts.acShowPages(), widgets::ButtonVariant::text, content);
    pages->setObjectName(u"ac-as-pages"_s);
    widgets::setButtonIcon(pages, u"description"_s);
    // The lambda keeps its own copy of `asPages`, since the parameter is gone by the time of the
    // click, and it accepts an empty function. With `content` as context, the connection ends when
    // the view is destroyed.
    QObject::connect(pages, &QPushButton::clicked, content, [asPages] {
        if (asPages)
            asPages();
    });
    top->addWidget(pages);
    column->addLayout(top);
    column->addWidget(makeSummaryTiles(sheet, false, content));

    for (const BroadsheetRow& row : sheet.rows) {
        auto* card = new QFrame(content);
        card->setProperty("card", true);
        card->setObjectName(u"ac-row-"_s + row.studentId);
        auto* body = new QVBoxLayout(card);
        body->setContentsMargins(12, 8, 12, 8);
        auto* head = new QHBoxLayout;
        // The slot is measured for this row alone, so a long rank widens only its own card.
        head->addWidget(rankSlots({row}, 48, card).first());
        auto* names = new QVBoxLayout;
        names->addWidget(elided(row.name, card));
        QString note = row.className;
        if (row.remark)
            note += u"  ·  "_s + acLocal(texts, *row.remark);
        names->addWidget(elided(note, card));
        head->addLayout(names, 1);
        auto* average = widgets::makeLabel(acNum(row.average), TextStyle::bodyMedium, card);
        widgets::setBold(average);
        // A pupil without an average keeps the normal colour, as there is nothing to compare with
        // the pass mark.
        if (row.average && *row.average < Broadsheet::passMark)
            widgets::setTone(average, widgets::Tone::error);
        head->addWidget(average);
        auto* expand = new QToolButton(card);
        expand->setCheckable(true);
        expand->setText(u"▾"_s);
        head->addWidget(expand);
        body->addLayout(head);

        auto* details = new QWidget(card);
        auto* lines = new QVBoxLayout(details);
        lines->setContentsMargins(48, 4, 0, 0);
        // The primary tone marks a department line and colours both texts. Any other tone applies
        // to the value alone, so a failed mark turns red while its subject name stays normal.
        const auto line = [details, lines](const QString& left, const QString& right, widgets::Tone tone) {
            auto* row = new QHBoxLayout;
            auto* name = widgets::makeLabel(left, TextStyle::bodySmall, details);
            auto* value = widgets::makeLabel(right, TextStyle::bodySmall, details);
            widgets::setTone(name, tone == widgets::Tone::primary ? tone : widgets::Tone::normal);
            widgets::setTone(value, tone);
            row->addWidget(name, 1);
            row->addWidget(value);
            lines->addLayout(row);
        };
        // Departments refer to subjects by key, so the names are looked up through this table.
        QHash<QString, QString> subjectNames;
        for (const BroadsheetSubject& subject : sheet.subjects)
            subjectNames.insert(subject.key, subject.name);
        for (const BroadsheetDepartment& department : sheet.departments) {
            // With a single department its line is left out and the subjects follow directly.
            if (sheet.departments.size() > 1)
                line(acDepartmentName(texts, department.name),
                    grading::oneDecimal(row.departmentAverages.value(department.key)), widgets::Tone::primary);
            for (const QString& key : department.subjectKeys) {
                // Two cases are kept apart: a subject with no entry in the row is left out, while
                // an entry without a mark is shown as "--".
                const auto mark = row.marks.constFind(key);
                if (mark == row.marks.cend())
                    continue;
                line(subjectNames.value(key), *mark ? acNum(*mark) : u"--"_s,
                    *mark && **mark < Broadsheet::passMark ? widgets::Tone::error : widgets::Tone::normal);
            }
        }
        line(texts.labelledText(texts.acColRepeater(), u"-"_s),
            texts.labelledText(texts.acColAbsences(), QString::number(row.absences)), widgets::Tone::normal);
        // Hidden at the start to match the unchecked button. The explicit hide also keeps the
        // block closed when the view around it is shown.
        details->setVisible(false);
        body->addWidget(details);
        QObject::connect(expand, &QToolButton::toggled, details, &QWidget::setVisible);
        column->addWidget(card);
    }
    column->addStretch(1);
    return scrolling(content, u"ac-sheet-list"_s, parent);
}

} // namespace quillora::broadsheets
