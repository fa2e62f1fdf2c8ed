// The head of a printed card: the school's letterhead, the card's title and the pupil's particulars.

#include "features/reportcards/data/pdf/card_blocks.h"
#include "features/reportcards/data/pdf/card_render.h"
#include "features/reportcards/domain/template_values.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::reportcards::pdf {

using print::Block;
using print::Width;

namespace {

// A missing text and one of blanks alone both come back empty, which lets callers test for either
// at once.
QString trimmedOr(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

Qt::Alignment alignOf(bool left)
{
    return left ? Qt::AlignLeft : Qt::AlignHCenter;
}

} // namespace

// Collects the school's lines into one name block, then arranges it with the badge in one of three
// ways: between two state columns, under the badge, or beside it. A spacer and an accent rule
// close each arrangement.
Block CardRender::letterhead(const tpl::LetterheadBlock& block) const
{
    const tpl::LetterheadSettings& settings = block.settings();
    const ReportSchool& school = document().school;
    const double f = fontSize();
    // The screen accepts any format that decodes, while paper takes only what usablePicture lets
    // through, so a badge may show on screen and be absent in print.
    const QImage badge = screen() ? screenPicture(document().images.badge) : usablePicture(document().images.badge);
    const double badgeHeight = 6.5 * f;
    // On screen the badge's square is always kept; on paper a school without a badge leaves no room.
    const bool badgeShown = !badge.isNull() || screen();
    // On paper the width follows the picture's proportions: at a font size of 10 the height is 65,
    // and a 200 by 100 badge becomes 130 wide. On screen the place is 65 by 65 whatever the
    // picture.
    const double badgeWidth = screen() ? badgeHeight
        : badge.isNull()               ? 0
                                       : badgeHeight * badge.width() / std::max(1, badge.height());
    // Called only where badgeShown holds, so a null badge gets here on screen alone.
    const auto badgeBlock = [&]() -> Block {
        if (badge.isNull() && editing()) {
            print::BoxStyle crest;
            crest.fill = tint();
            crest.borderWidth = 1.5;
            crest.borderColor = accent();
            // Half the height as radius turns the square box into a circle.
            crest.radius = badgeHeight / 2;
            crest.width = badgeWidth;
            crest.height = badgeHeight;
            // The shield is 3 f high in a box of 6.5 f, so 1.75 f above it centres it vertically.
            crest.padding = QMarginsF(0, 1.75 * f, 0, 0);
            return print::box(markBlock(Mark::shield, 3 * f, accent()), crest);
        }
        return print::image(badge, badgeWidth, badgeHeight);
    };

    QStringList parts;
    // Blank parts are skipped so that the joined address has no stray commas; the parts that
    // remain are added untrimmed.
    for (const std::optional<QString>& part : {school.address, school.city, school.region, school.country}) {
        if (!trimmedOr(part).isEmpty())
            parts << *part;
    }
    const QString address = parts.join(u", "_s);

    // Left alignment applies only to the side-by-side arrangement. A state header centres the name
    // block even when the layout setting says left.
    const bool atStart = settings.layout == tpl::LetterheadLayout::left && !settings.stateHeader;
    const Qt::Alignment align = alignOf(atStart);
    auto aligned = [align](print::TextStyle style) {
        style.align = align;
        return style;
    };
    QList<Block> lines {print::text(school.name.toUpper(), aligned(st(1.7 * f, true, accent())))};
    if (settings.showAddress && !address.isEmpty())
        lines << print::text(address, aligned(st(0.85 * f)));
    // On paper a motto of blanks alone counts as missing, while on screen it still takes up its
    // line. Either test also ensures that the optional holds a value before it is read below.
    const bool motto = screen() ? school.motto && !school.motto->isEmpty() : !trimmedOr(school.motto).isEmpty();
    if (settings.showMotto && motto)
        lines << print::text(*school.motto, aligned(st(0.85 * f, false, grey616161)));
    if (!settings.extraText.isEmpty())
        lines << print::text(local(settings.extraText), aligned(st(0.85 * f)));
    const Block name = print::column(lines);

    QList<Block> items;
    if (settings.stateHeader) {
        // Builds one state column with its first line in bold. An empty list skips the loop, so
        // first() is not called on it.
        const auto side = [&](const QStringList& state, Qt::Alignment sideAlign) {
            QList<Block> column;
            for (const QString& line : state) {
                print::TextStyle style = st(0.82 * f, line == state.first());
                style.align = sideAlign;
                column << print::text(line, style);
            }
            return print::column(column);
        };
        // Both side columns have the same flexible width, so the badge stands in the middle of the
        // row however long the texts are. Without a badge the two columns split the row.
        QList<print::RowChild> header {{side(settings.stateLinesEn, Qt::AlignLeft), Width::flex()}};
        if (badgeShown)
            header.append({badgeBlock(), Width::fixed(badgeWidth)});
        header.append({side(settings.stateLinesFr, Qt::AlignRight), Width::flex()});
        items << print::row(header, 0, print::VAlign::top) << print::spacer(0.3 * f) << name;
    } else if (!atStart) {
        if (badgeShown)
            items << badgeBlock() << print::spacer(0.3 * f);
        items << name;
    } else {
        QList<print::RowChild> heading;
        // The empty fixed cell sets a gap of one font size between badge and name; it is added
        // together with the badge, so a name without one starts at the edge.
        if (badgeShown)
            heading << print::RowChild {badgeBlock(), Width::fixed(badgeWidth)}
                    << print::RowChild {print::spacer(0), Width::fixed(f)};
        heading.append({name, Width::flex()});
        items << print::row(heading, 0, print::VAlign::center);
    }
    items << print::spacer(0.4 * f) << print::rule(1, accent());
    return print::column(items);
}

// Puts the title in capitals above an optional school year line, both in the same alignment.
Block CardRender::title(const tpl::TitleBlock& block) const
{
    const tpl::TitleSettings& settings = block.settings();
    const ReportTerm& term = document().term;
    const tpl::ReportPeriod period = layout().period;
    // The standard title is a function of the catalogue and not a finished text, so it can be
    // produced in whichever language it is asked for. It copies the period and the term name and
    // so does not depend on this call's locals.
    const CatalogueText standard = [period, name = term.name](const l10n::AppLocalizations& catalogue) {
        switch (period) {
        case tpl::ReportPeriod::annual:
            return catalogue.tplTitleAnnual();
        case tpl::ReportPeriod::sequence:
            return catalogue.tplTitleSequence(name);
        case tpl::ReportPeriod::term:
            // The term title is the common ending, which also covers a period value outside the
            // enumeration.
            break;
        }
        return catalogue.tplTitleTerm(name);
    };
    const Qt::Alignment align = alignment().value_or(Qt::AlignHCenter);
    print::TextStyle heading = st(1.35 * fontSize(), true);
    heading.align = align;
    QList<Block> lines {print::text(local(settings.text, standard).toUpper(), heading)};
    // On screen the year line stands even without a year label.
    if (settings.showYear && (screen() || !term.yearLabel.isEmpty())) {
        print::TextStyle year = st(0.9 * fontSize());
        year.align = align;
        lines << print::text(
            text([label = term.yearLabel](const l10n::AppLocalizations& c) { return c.tplSchoolYear(label); }), year);
    }
    if (!screen())
        return print::column(lines);
    // On screen a line narrower than the block is centred in it; the alignment shows on wrapped lines only.
    for (Block& line : lines) {
        line = print::row(
            {{print::spacer(0), Width::flex()}, {line, Width::natural()}, {print::spacer(0), Width::flex()}});
    }
    return print::column(lines);
}

// Turns the configured fields into caption and value cells, fills them row by row into two or
// three columns, and then adds the photo and the frame if they are set. The order of the fields in
// the settings is the reading order.
Block CardRender::studentDetails(const tpl::StudentDetailsBlock& block) const
{
    const tpl::StudentDetailsSettings& settings = block.settings();
    const ReportStudent& pupil = document().student;
    const ReportClassPlacement& placement = document().placement;
    const double f = fontSize();
    using Field = tpl::StudentField;

    // Without a place the date stands alone. With both, the screen and bilingual cards join them
    // with a comma, which needs no words from a language, while a card in one language uses the
    // catalogue's phrase.
    const auto birth = [&]() -> QString {
        const QString day = TemplateValues::date(pupil.dateOfBirth);
        const QString place = pupil.placeOfBirth.value_or(QString());
        if (place.trimmed().isEmpty())
            return day;
        if (screen())
            return day.isEmpty() ? place : day + u", "_s + place;
        if (bilingual())
            return day + u", "_s + place;
        return catalogue().tplBornAt(day, place);
    };
    // Known spellings match in any letter case and are replaced by the catalogue's word; any other
    // stored value is shown as it was entered, and a missing one as empty text.
    const auto sex = [&]() -> QString {
        const QString stored = pupil.gender.value_or(QString());
        const QString lower = stored.toLower();
        if (lower == u"male" || lower == u"m")
            return text([](const l10n::AppLocalizations& c) { return c.tplMale(); });
        if (lower == u"female" || lower == u"f")
            return text([](const l10n::AppLocalizations& c) { return c.tplFemale(); });
        return stored;
    };
    // Pairs a caption, kept as a function of the catalogue for label(), with a value that is
    // already finished text. Missing optional values become empty strings, so the field keeps its
    // caption and its place in the grid.
    const auto fieldText = [&](Field field) -> std::pair<CatalogueText, QString> {
        switch (field) {
        case Field::name:
            return {[](const l10n::AppLocalizations& c) { return c.tplName(); }, pupil.fullName().toUpper()};
        case Field::studentCode:
            return {[](const l10n::AppLocalizations& c) { return c.tplStudentCode(); },
                pupil.studentCode.value_or(QString())};
        case Field::birth:
            return {[](const l10n::AppLocalizations& c) { return c.tplBirth(); }, birth()};
        case Field::sex:
            return {[](const l10n::AppLocalizations& c) { return c.tplSex(); }, sex()};
        case Field::className:
            return {[](const l10n::AppLocalizations& c) { return c.tplClass(); }, placement.name};
        case Field::level:
            return {[](const l10n::AppLocalizations& c) { return c.tplLevel(); }, placement.levelName};
        case Field::repeater:
            return {[](const l10n::AppLocalizations& c) { return c.tplRepeater(); },
                text([yes = pupil.repeater](const l10n::AppLocalizations& c) { return yes ? c.tplYes() : c.tplNo(); })};
        case Field::classSize:
            return {
                [](const l10n::AppLocalizations& c) { return c.tplClassSize(); }, QString::number(placement.classSize)};
        case Field::classMaster:
            return {[](const l10n::AppLocalizations& c) { return c.reportCardClassMaster(); },
                placement.master.value_or(QString())};
        case Field::guardian:
            return {[](const l10n::AppLocalizations& c) { return c.tplGuardian(); },
                pupil.guardianName.value_or(QString())};
        }
        // Reached only for a value outside the enumeration, which gives an empty cell.
        return {[](const l10n::AppLocalizations&) { return QString(); }, QString()};
    };

    // The check for an empty list must come first, since front() on an empty container is
    // undefined.
    const bool nameFirst = !settings.fields.empty() && settings.fields.front() == Field::name;
    QList<Block> cells;
    for (std::size_t i = 0; i < settings.fields.size(); ++i) {
        const auto [caption, value] = fieldText(settings.fields[i]);
        const Block cell = print::row(
            {{label(caption, Qt::AlignLeft, false, grey616161, 0.85 * f), Width::natural()},
                {print::spacer(0), Width::fixed(0.4 * f)},
                {print::text(value, st(f, screen() ? settings.fields[i] == Field::name : i == 0 && nameFirst)),
                    Width::flex()}},
            0, print::VAlign::top);
        cells << padded(cell, 0, 0.2 * f);
    }
    // Settings outside the range are pulled in: 1 becomes 2 and 5 becomes 3.
    const int columns = std::clamp(settings.columns, 2, 3);
    QList<Block> rows;
    for (qsizetype start = 0; start < cells.size(); start += columns) {
        QList<print::RowChild> line;
        // Empty cells fill up the last row, so its fields keep the column widths of the rows
        // above. Seven fields in three columns give three rows, the last with one field and two
        // spacers.
        for (int c = 0; c < columns; ++c)
            line.append({start + c < cells.size() ? cells[start + c] : print::spacer(0), Width::flex()});
        rows << print::row(line, 0, print::VAlign::top);
    }
    Block grid = print::column(rows);

    if (settings.photo != tpl::PhotoPlacement::none) {
        const double size = settings.photoSize;
        // At a font size of 10 and a photo size of 1 the box is 75 by 90. A circle uses the width
        // for both sides, 75 by 75, because an ellipse would result otherwise.
        const double width = 7.5 * f * size;
        const PhotoShape shape = settings.photoShape == tpl::PhotoShape::circle ? PhotoShape::circle
            : settings.photoShape == tpl::PhotoShape::rounded                   ? PhotoShape::rounded
                                                                                : PhotoShape::square;
        const double height = shape == PhotoShape::circle ? width : 9 * f * size;
        const std::optional<QColor> frame = settings.photoFrame ? std::optional<QColor>(accent()) : std::nullopt;
        // Only the screen version passes a fill, so a missing photo shows there as a pale grey
        // shape; on paper nothing but the frame, if set, marks the place.
        Block photo = screen()
            ? photoBox(screenPicture(pupil.photo), width, height, shape, frame, QColor(0xF5, 0xF5, 0xF5))
            : photoBox(usablePicture(pupil.photo), width, height, shape, frame);
        // While editing, a pupil without a photo shows a person in its place.
        if (screen() && editing() && screenPicture(pupil.photo).isNull())
            photo = layered({photo,
                print::box(markBlock(Mark::person, 5 * f, greyBDBDBD),
                    {QMarginsF(0, (height - 5 * f) / 2, 0, 0), {}, 0, Qt::black, 0, 1, width})});
        const print::RowChild photoChild {photo, Width::fixed(width)};
        const print::RowChild gridChild {grid, Width::flex()};
        // Both orders use the same two cells and a gap of one font size; the photo keeps its fixed
        // width and the grid takes the rest.
        grid = settings.photo == tpl::PhotoPlacement::left ? print::row({photoChild, gridChild}, f, print::VAlign::top)
                                                           : print::row({gridChild, photoChild}, f, print::VAlign::top);
    }
    if (!settings.boxed)
        return grid;
    print::BoxStyle frame;
    frame.padding = QMarginsF(0.7 * f, 0.7 * f, 0.7 * f, 0.7 * f);
    frame.borderWidth = 0.6;
    frame.borderColor = grey9E9E9E;
    frame.radius = 3;
    return print::box(grid, frame);
}

} // namespace quillora::reportcards::pdf
