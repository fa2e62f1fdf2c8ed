/*
 * Judges whether a page can be read, by measuring its widgets and the pixels of a picture of their
 * window. legibilityFaults() waits for effects to end, grabs the window and hands each visible
 * widget to one Inspection, which picks the checks by widget type and gathers faults as lines of
 * text. Sizes come from the widgets and their layouts, backgrounds from the picture, and text
 * colours from the palette, the painted cell or the picture. Positions are in window coordinates
 * throughout, so the picture must show the whole window and not just the root. The helpers at the
 * end set the theme and language for a test, keep a shot of the real window and format the faults.
 */
#include "support/legibility/legibility.h"

#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/filter_pill.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/picker_field_box.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/table_cards_view.h"
#include "core/widgets/table_rows_view.h"
#include "l10n/catalogues.h"
#include "support/screenshots/screenshot.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QWindow>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace quillora::testing {
namespace {

// The least ratios of WCAG level AA: for body text, for large text, and for icons and the outlines
// of controls.
constexpr double bodyContrast = 4.5;
constexpr double largeContrast = 3.0;
constexpr double graphicContrast = 3.0;
// Rounding of layouts and of text advances.
constexpr int slack = 1;

// Turns an sRGB channel from 0 to 255 into linear light from 0 to 1. The curve is steep: 128, half
// of the range, gives about 0.216.
double channel(double value)
{
    value /= 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha plays no part.
double luminance(const QColor& colour)
{
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

// Blends a translucent colour onto an opaque one, as painting does: black at half opacity over
// white gives a middle grey. The result is opaque, which contrastRatio() needs because it ignores
// alpha.
QColor over(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
        float(top.greenF() * a + bottom.greenF() * (1 - a)), float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

QString ratioText(double ratio)
{
    return QString::number(ratio, 'f', 2) + u":1"_s;
}

// The widget as a path of its named ancestors below `root`, ending in its class and name.
QString pathOf(const QWidget* widget, const QWidget* root)
{
    QStringList parts;
    const auto name = [](const QWidget* w) {
        const QString type = QString::fromLatin1(w->metaObject()->className()).section(u"::"_s, -1);
        return w->objectName().isEmpty() ? type : type + u'#' + w->objectName();
    };
    parts << name(widget);
    // Unnamed ancestors and Qt's own internal ones are left out, so a plain label in a frame named
    // "card" reads as root, then QFrame#card, then QLabel.
    for (const QWidget* up = widget->parentWidget(); up && up != root; up = up->parentWidget())
        if (!up->objectName().isEmpty() && !up->objectName().startsWith(u"qt_"_s))
            parts.prepend(name(up));
    parts.prepend(name(root));
    return parts.join(u'/');
}

QString plain(const QString& text, Qt::TextFormat format)
{
    // Text in automatic format is sorted by the same guess Qt offers for it. Without the
    // conversion, tags would count as text in the emptiness and ellipsis checks and show up in the
    // messages.
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Whether another widget shown above `widget` or above one of its ancestors covers its centre.
bool covered(const QWidget* widget, const QWidget* root)
{
    // Climbs from the widget to the window, because a panel laid over any ancestor hides the
    // widget as well. The centre alone is tested, so an overlap that misses it does not count as
    // covering.
    for (const QWidget* level = widget; level && level != root && !level->isWindow(); level = level->parentWidget()) {
        const QWidget* parent = level->parentWidget();
        const QPoint centre = widget->mapTo(parent, widget->rect().center());
        const QObjectList& siblings = parent->children();
        // Qt keeps sibling widgets in stacking order, so those after this one in the list lie
        // above it.
        for (qsizetype i = siblings.indexOf(level) + 1; i < siblings.size(); ++i) {
            const auto* above = qobject_cast<const QWidget*>(siblings[i]);
            // A widget that lets the mouse through is taken as an overlay that does not hide what
            // is below.
            if (above && !above->isWindow() && above->isVisible() && above->geometry().contains(centre)
                && !above->testAttribute(Qt::WA_TransparentForMouseEvents))
                return true;
        }
    }
    return false;
}

// Measures one widget at a time. inspect() sets m_widget and m_rect, which the checks and fault()
// read, so the checks cannot be called on their own.
class Inspection {
public:
    Inspection(QWidget* root, const QImage& picture)
        : m_root(root)
        , m_window(root->window())
        , m_picture(picture.convertToFormat(QImage::Format_RGB32))
    {
    }

    QStringList faults() const { return m_faults; }

    void inspect(QWidget* widget)
    {
        m_widget = widget;
        // Clipped to the picture, so a widget partly outside the window is judged by the part that
        // can be seen. The position indexes the picture directly, which takes one pixel per
        // logical unit.
        m_rect = QRect(widget->mapTo(m_window, QPoint()), widget->size()) & m_picture.rect();
        // The visible region is empty for a widget scrolled out of view or clipped away by its
        // ancestors. Such a widget has no pixels to judge.
        const QRect seen = widget->visibleRegion().boundingRect();
        if (m_rect.isEmpty() || seen.isEmpty() || covered(widget, m_window))
            return;
        checkLayout(widget);
        // The first matching type ends the inspection, so the order matters: check boxes and radio
        // buttons are also QAbstractButtons and must be tried before them, or their indicators
        // would go unmeasured.
        if (auto* icon = qobject_cast<widgets::IconView*>(widget)) {
            // The icon is rendered by itself onto a transparent image, without its background, so
            // that checkIcon() can tell its ink by the alpha.
            QImage glyph(icon->size(), QImage::Format_ARGB32_Premultiplied);
            glyph.fill(Qt::transparent);
            icon->render(&glyph, QPoint(), QRegion(), QWidget::RenderFlags());
            return checkIcon(icon->name(), glyph, surrounding(m_rect));
        }
        if (auto* rows = qobject_cast<widgets::TableRowsView*>(widget))
            return checkRows(rows);
        if (auto* cards = qobject_cast<widgets::TableCardsView*>(widget))
            return checkCards(cards);
        if (auto* line = qobject_cast<widgets::OneLineLabel*>(widget))
            return checkOneLine(line);
        if (auto* label = qobject_cast<QLabel*>(widget))
            return checkLabel(label);
        if (auto* box = qobject_cast<QCheckBox*>(widget))
            return checkCheck(box, box->text());
        if (auto* radio = qobject_cast<QRadioButton*>(widget))
            return checkCheck(radio, radio->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            return checkButton(button);
        // An empty field shows its placeholder, which has a palette colour of its own and is held
        // to the same contrast as typed text.
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            return checkField(edit, edit->text().isEmpty() ? edit->placeholderText() : edit->text(),
                edit->text().isEmpty() ? QPalette::PlaceholderText : QPalette::Text);
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            return checkField(combo, combo->currentText(), combo->foregroundRole());
        if (auto* tabs = qobject_cast<QTabBar*>(widget))
            return checkTabs(tabs);
    }

private:
    void fault(const QString& text, const QString& measure)
    {
        m_faults << u"%1 \"%2\": %3"_s.arg(pathOf(m_widget, m_root), text.simplified().left(80), measure);
    }

    QRgb pixel(int x, int y) const { return m_picture.pixel(x, y); }

    // The colour most of `area` shows, leaving out what looks like `ink` (the text drawn there): the
    // background of a text or an icon. Colours are counted a little coarsely, so that a gradient counts as the
    // colours it passes through rather than as many single pixels.
    QColor dominant(const QRect& area, const QColor& ink = {}) const
    {
        const QRect inside = area & m_picture.rect();
        // Above 40000 pixels every second pixel in both directions is read, a quarter of the work:
        // an area of 300 by 200 is sampled at 150 by 100 points.
        const int step = inside.width() * inside.height() > 40000 ? 2 : 1;
        struct Bucket {
            int count = 0;
            qint64 r = 0, g = 0, b = 0;
        };
        QHash<QRgb, Bucket> buckets;
        std::optional<QRgb> best;
        int most = 0;
        for (int y = inside.top(); y <= inside.bottom(); y += step)
            for (int x = inside.left(); x <= inside.right(); x += step) {
                const QRgb p = pixel(x, y);
                // The margin of 1.25 also drops pixels that are nearly the ink, such as the
                // softened edges of letters. Otherwise dense text could outvote its own
                // background.
                if (ink.isValid() && contrastRatio(QColor::fromRgb(p), ink) < 1.25)
                    continue;
                // Clears the low three bits of each channel, so 248 to 255 share a bucket. The
                // sums beside the count keep the true values, and the result is the mean of the
                // winning bucket rather than its rounded key.
                const QRgb key = p & 0xF8F8F8;
                Bucket& bucket = buckets[key];
                ++bucket.count;
                bucket.r += qRed(p);
                bucket.g += qGreen(p);
                bucket.b += qBlue(p);
                if (bucket.count > most) {
                    most = bucket.count;
                    best = key;
                }
            }
        // When the whole area looks like the ink, it is counted again with nothing left out. Text
        // in the colour of its ground then gets a ratio near 1 and is reported. The second call
        // passes no ink, so it cannot recurse again; an area outside the picture ends as black.
        if (!best)
            return ink.isValid() ? dominant(area) : QColor(Qt::black);
        const Bucket& found = buckets[*best];
        return QColor(int(found.r / found.count), int(found.g / found.count), int(found.b / found.count));
    }

    // The colour of `area` furthest from `background`: the ink of a glyph or an outline drawn there.
    QColor ink(const QRect& area, const QColor& background) const
    {
        const QRect inside = area & m_picture.rect();
        QColor best = background;
        // A ratio of 1 means equal colours, so a plain area gives back the background itself and
        // its contrast comes out as 1.
        double most = 1;
        // Every pixel is read, with no sampling: strokes may be one pixel wide, and their softened
        // edges would make the ink look weaker than it is. One stray pixel is enough to win, so
        // callers keep borders out of the area.
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (const double r = contrastRatio(QColor::fromRgb(pixel(x, y)), background); r > most) {
                    most = r;
                    best = QColor::fromRgb(pixel(x, y));
                }
        return best;
    }

    // The colour just around `area`, in the picture: what an outline drawn at its edge must stand out from.
    QColor surrounding(const QRect& area) const
    {
        QHash<QRgb, int> counts;
        // A ring three pixels wide, cut at the edges of the picture. Colours are counted exactly
        // here, without the buckets of dominant().
        const QRect ring = area.adjusted(-3, -3, 3, 3) & m_picture.rect();
        QRgb best = 0;
        int most = 0;
        for (int y = ring.top(); y <= ring.bottom(); ++y)
            for (int x = ring.left(); x <= ring.right(); ++x) {
                if (area.contains(x, y))
                    continue;
                if (const int n = ++counts[pixel(x, y)]; n > most) {
                    most = n;
                    best = pixel(x, y);
                }
            }
        // The ring is empty when the area fills the picture, and the area's own main colour then
        // stands in.
        return most ? QColor::fromRgb(best) : dominant(area);
    }

    static bool large(const QFont& font)
    {
        // A font sized in pixels reports no point size. At 96 dpi a pixel is 0.75 of a point, so
        // 24 px counts as 18 points and is large even when not bold.
        const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
        return points >= 18 || (points >= 14 && font.weight() >= QFont::Bold);
    }

    void checkTextContrast(const QString& text, QPalette::ColorRole role, const QRect& area)
    {
        // Disabled controls are exempt from contrast, as WCAG has it.
        if (!m_widget->isEnabled() || text.trimmed().isEmpty())
            return;
        const QColor given = m_widget->palette().color(role);
        // The ink is passed without its alpha, to find the ground behind the text. The real,
        // perhaps translucent colour is then blended onto that ground, which gives what the reader
        // sees.
        const QColor background = dominant(area, QColor(given.rgb()));
        const QColor colour = over(given, background);
        const double ratio = contrastRatio(colour, background);
        const double needed = large(m_widget->font()) ? largeContrast : bodyContrast;
        // The tiny allowance keeps rounding in the arithmetic from failing a ratio that just meets
        // its limit. Grey #777777 on white gives about 4.48, so it fails as body text and passes
        // as large text.
        if (ratio + 1e-6 < needed)
            fault(text,
                u"contrast %1 (text %2 on %3), needs %4"_s.arg(
                    ratioText(ratio), colour.name(), background.name(), ratioText(needed)));
    }

    void checkElision(const QString& text)
    {
        const QString trimmed = text.trimmed();
        // This sees an ellipsis that is part of the text itself, not one added while painting. A
        // text that ends in dots on purpose therefore needs a tooltip too.
        if ((trimmed.endsWith(u'…') || trimmed.endsWith(u"..."_s)) && m_widget->toolTip().isEmpty())
            fault(text, u"ends in an ellipsis with no tooltip giving the whole text"_s);
    }

    void checkInsideParent()
    {
        const QWidget* parent = m_widget->parentWidget();
        if (!parent || m_widget->isWindow())
            return;
        // The content of a scroll area may be larger than its viewport or lie partly outside it,
        // since the reader can scroll to the rest.
        if (const auto* scroll = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
            scroll && scroll->viewport() == parent)
            return;
        const QRect box = m_widget->geometry();
        if (!parent->rect().adjusted(-slack, -slack, slack, slack).contains(box))
            fault(textOf(m_widget),
                u"cut by its parent: placed at %1,%2 %3x%4 in %5x%6"_s.arg(box.x())
                    .arg(box.y())
                    .arg(box.width())
                    .arg(box.height())
                    .arg(parent->width())
                    .arg(parent->height()));
    }

    static QString textOf(const QWidget* widget)
    {
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            return plain(label->text(), label->textFormat());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            return button->text();
        if (const auto* line = qobject_cast<const widgets::OneLineLabel*>(widget))
            return line->text();
        // Empty for other types, which is how checkLayout() passes over children without text.
        return {};
    }

    // A layout that holds a child at a size the child no longer asks for draws it cut.
    void checkLayout(QWidget* widget)
    {
        QLayout* layout = widget->layout();
        if (!layout)
            return;
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            QWidget* child = item->widget();
            if (!child || child->isHidden() || textOf(child).isEmpty())
                continue;
            const QSize held = item->sizeHint();
            // The size the child wants now, kept within its own minimum and maximum as a layout
            // would keep it.
            const QSize asked = child->sizeHint().expandedTo(child->minimumSize()).boundedTo(child->maximumSize());
            // Both the layout's measure and the real width must fall short, as an outdated measure
            // does no harm to a child that got enough room. With 80 measured and 120 asked, a
            // child 80 wide is a fault and one 130 wide is not.
            if (held.width() + slack < asked.width() && child->width() + slack < asked.width()) {
                // fault() names the widget in m_widget, so the child takes that place for the
                // message. The parent must be put back, because its own checks run after this one.
                QWidget* keep = m_widget;
                m_widget = child;
                fault(textOf(child),
                    u"its layout measured it %1 px wide, it needs %2 px"_s.arg(held.width()).arg(asked.width()));
                m_widget = keep;
            }
        }
    }

    void checkSize(const QString& text, const QSize& needed)
    {
        if (needed.width() > m_widget->width() + slack)
            fault(text, u"needs %1 px wide, has %2"_s.arg(needed.width()).arg(m_widget->width()));
        if (needed.height() > m_widget->height() + slack)
            fault(text, u"needs %1 px high, has %2"_s.arg(needed.height()).arg(m_widget->height()));
    }

    void checkLabel(QLabel* label)
    {
        const QString text = plain(label->text(), label->textFormat());
        // A label that shows a picture is skipped, since its size hint follows the picture and not
        // a text.
        if (text.trimmed().isEmpty() || !label->pixmap().isNull())
            return;
        checkElision(text);
        checkInsideParent();
        if (label->wordWrap()) {
            // A wrapped label is judged by the height it needs at the width it really has. Its
            // size hint assumes a width of its own choosing and would give false faults.
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height() + slack)
                fault(text,
                    u"wraps to %1 px high in %2 px, has %3"_s.arg(needed).arg(label->width()).arg(label->height()));
        } else {
            checkSize(text, label->sizeHint());
        }
        checkTextContrast(text, label->foregroundRole(), m_rect);
    }

    void checkOneLine(widgets::OneLineLabel* line)
    {
        const QString text = line->text();
        if (text.trimmed().isEmpty())
            return;
        checkInsideParent();
        const QSize needed = line->sizeHint();
        const QString where = inPicker(line) ? u"cut inside a picker"_s
            : inListRow(line)                ? u"cut inside a list row"_s
                                             : QString();
        // A tooltip with the whole text excuses a cut label, except in a picker or a list row. A
        // text that needs 140 px and has 120 passes elsewhere with that tooltip, but is a fault
        // there even so.
        if (needed.width() > line->width() + slack && (line->toolTip() != text || !where.isEmpty()))
            fault(text,
                u"%1: needs %2 px wide, has %3"_s.arg(where.isEmpty() ? u"elided without a tooltip"_s : where)
                    .arg(needed.width())
                    .arg(line->width()));
        if (needed.height() > line->height() + slack)
            fault(text, u"needs %1 px high, has %2"_s.arg(needed.height()).arg(line->height()));
        checkTextContrast(text, line->foregroundRole(), m_rect);
    }

    // The cells a table paints, as a reader sees them: each text (and each chip) within its row's height and its
    // cell's width, a cut text with its whole text in a tooltip, the ink against what is painted behind it (a
    // badge's or a chip's own ground).
    void checkRows(widgets::TableRowsView* rows)
    {
        // Cells report their boxes in viewport coordinates. The origin moves them into the window,
        // where the picture can be read.
        const QPoint origin = rows->viewport()->mapTo(m_window, QPoint());
        const QRect seen = QRect(origin, rows->viewport()->size()) & m_picture.rect();
        for (const widgets::TableRowsView::ShownCell& cell : rows->shownCells()) {
            if (!cell.painted)
                continue;
            const widgets::CellLayout& layout = *cell.painted;
            // The padding at the left and right belongs to the cell and not to its text, so text
            // running into it is reported. The full height of the row may be used.
            const QRect inside = cell.rect.adjusted(widgets::cellPaddingH, 0, -widgets::cellPaddingH, 0);
            if (!cell.text.trimmed().isEmpty()) {
                checkPainted(layout.lines.join(u' '), layout.textBox, layout.pill, layout.font, layout.ink, layout.cut,
                    cell.tip, inside, origin, seen);
            }
            // The layout carries an ink for the cell's text but none for its chips, so they are
            // measured against the theme's surface colour for text.
            const QColor chipInk = theme::themeColor(theme::ColorRole::onSurface);
            for (const widgets::CellChip& chip : layout.chips)
                checkPainted(chip.text, chip.textBox, chip.pill, layout.chipFont, chipInk, chip.cut, cell.tip, inside,
                    origin, seen);
        }
    }

    // The cards of a table's card layout: each text they paint within its card, as a table's cells.
    void checkCards(widgets::TableCardsView* cards)
    {
        const QPoint origin = cards->mapTo(m_window, QPoint());
        const QRect seen = QRect(origin, cards->size()) & m_picture.rect();
        const QColor chipInk = theme::themeColor(theme::ColorRole::onSurface);
        for (const widgets::TableCardsView::ShownCard& card : cards->shownCards()) {
            for (const widgets::TableCardsView::ShownPart& part : card.parts) {
                if (!part.painted)
                    continue;
                const widgets::CellLayout& layout = *part.painted;
                if (!part.text.trimmed().isEmpty())
                    checkPainted(layout.lines.join(u' '), layout.textBox, layout.pill, layout.font, layout.ink,
                        layout.cut, part.tip, part.box, origin, seen);
                for (const widgets::CellChip& chip : layout.chips)
                    checkPainted(chip.text, chip.textBox, chip.pill, layout.chipFont, chipInk, chip.cut, part.tip,
                        part.box, origin, seen);
            }
        }
    }

    // One text a table paints in `textBox` (on its `pill` where it has one), inside the cell's `inside`.
    void checkPainted(const QString& text, const QRect& textBox, const QRect& pill, const QFont& font,
        const QColor& ink, bool cut, const QString& tip, const QRect& inside, const QPoint& origin, const QRect& seen)
    {
        // Only this box is moved into window coordinates. The tests of height and width below
        // compare boxes that are both in the table's own coordinates, so they need no shift.
        const QRect box = textBox.translated(origin);
        // Text scrolled out of view has no pixels in the picture, so it is left out altogether,
        // its size included.
        if (!seen.intersects(box))
            return;
        if (cut && tip.isEmpty())
            fault(text, u"cut with an ellipsis with no tooltip giving the whole text"_s);
        // Where there is a pill, it must fit as a whole, because it reaches further than the text
        // on it.
        const QRect drawn = pill.isEmpty() ? textBox : pill;
        if (drawn.height() > inside.height() + slack)
            fault(text, u"needs %1 px high, its row gives %2"_s.arg(drawn.height()).arg(inside.height()));
        // With room from 8 to 91, a right edge at 92 passes by the slack and one at 93 is a fault.
        if (drawn.right() > inside.right() + slack || drawn.left() < inside.left() - slack)
            fault(text,
                u"drawn from %1 to %2 px, its cell gives %3 to %4"_s.arg(drawn.left())
                    .arg(drawn.right())
                    .arg(inside.left())
                    .arg(inside.right()));
        // On a pill the ground is read from the pill's area alone. The cell around it may have
        // another colour and more pixels, and would win the count.
        const QColor background = dominant((pill.isEmpty() ? box : pill.translated(origin)) & seen, QColor(ink.rgb()));
        const QColor colour = over(ink, background);
        const double ratio = contrastRatio(colour, background);
        // The cell's own font decides which limit holds, not the font of the table widget.
        const double needed = large(font) ? largeContrast : bodyContrast;
        if (ratio + 1e-6 < needed)
            fault(text,
                u"contrast %1 (text %2 on %3), needs %4"_s.arg(
                    ratioText(ratio), colour.name(), background.name(), ratioText(needed)));
    }

    // A picker's value is read at a glance: a tooltip does not make up for a cut choice, in a field or in a
    // filter's pill.
    static bool inPicker(const QWidget* widget)
    {
        // The whole chain of parents is searched, as the label may sit several layouts deep inside
        // the picker.
        for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
            if (qobject_cast<const widgets::PickerFieldBox*>(up) || qobject_cast<const widgets::FilterPill*>(up))
                return true;
        return false;
    }

    // Nor in the row of a list or of a menu, which a finger taps without hovering.
    static bool inListRow(const QWidget* widget)
    {
        for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
            if (qobject_cast<const widgets::MobileListTile*>(up) || up->objectName() == u"dropdownEntry"_s)
                return true;
        return false;
    }

    // The chosen segment of a row of segments stands out from the others as a control does from its ground.
    void checkChosenSegment(QAbstractButton* chosen)
    {
        const QWidget* row = chosen->parentWidget();
        if (!row || !chosen->isEnabled())
            return;
        // The ground under each segment is the colour most of it shows. No ink is left out, so
        // this relies on the text covering less than its ground.
        const QColor chosenGround = dominant(m_rect);
        // Only direct children of the row are compared, so a button nested in another control
        // beside the segments is not mistaken for one.
        for (const QAbstractButton* other : row->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
            if (other == chosen || other->isChecked() || !other->isVisible() || !other->property("segment").isValid())
                continue;
            const QRect area = QRect(other->mapTo(m_window, QPoint()), other->size()) & m_picture.rect();
            if (area.isEmpty())
                continue;
            const QColor otherGround = dominant(area);
            if (const double ratio = contrastRatio(chosenGround, otherGround); ratio + 1e-6 < graphicContrast)
                fault(chosen->text(),
                    u"the chosen segment (%1) stands out %2 from \"%3\" (%4), needs %5"_s.arg(chosenGround.name(),
                        ratioText(ratio), other->text(), otherGround.name(), ratioText(graphicContrast)));
            // One comparison is enough: the first visible segment not chosen stands for the
            // others. The loop goes on only past buttons that do not qualify or lie outside the
            // picture.
            return;
        }
    }

    void checkButton(QAbstractButton* button)
    {
        if (button->isCheckable() && button->isChecked() && button->property("segment").isValid())
            checkChosenSegment(button);
        const QString text = button->text();
        if (!button->icon().isNull()) {
            // The icon as the style draws it, on the button's own colour.
            const QIcon::Mode mode = button->isEnabled() ? QIcon::Normal : QIcon::Disabled;
            // Asked for at a device ratio of 1, in the mode and state the button is in now,
            // because a checked or disabled button may use another picture of the same icon.
            const QImage glyph
                = button->icon()
                      .pixmap(button->iconSize(), 1.0, mode, button->isChecked() ? QIcon::On : QIcon::Off)
                      .toImage();
            checkIcon(button->icon().name(), glyph, dominant(m_rect));
        }
        // A button with an icon and no text ends here, its icon already checked.
        if (text.trimmed().isEmpty())
            return;
        checkElision(text);
        checkInsideParent();
        checkSize(text, button->sizeHint());
        // A chosen segment takes its colours from its state, which its palette does not hold: its text is
        // measured as drawn.
        if (button->isChecked() && button->property("segment").isValid())
            checkDrawnTextContrast(text, m_rect.adjusted(3, 3, -3, -3));
        else
            checkTextContrast(text, button->foregroundRole(), m_rect);
    }

    // Both colours come from the picture: the ground is the most common one, the text the one
    // furthest from it. Anything else drawn in the area could pass for text, so the caller must
    // leave it out.
    void checkDrawnTextContrast(const QString& text, const QRect& area)
    {
        const QColor background = dominant(area);
        const QColor colour = ink(area, background);
        const double ratio = contrastRatio(colour, background);
        const double needed = large(m_widget->font()) ? largeContrast : bodyContrast;
        if (ratio + 1e-6 < needed)
            fault(text,
                u"contrast %1 (text %2 on %3 as drawn), needs %4"_s.arg(
                    ratioText(ratio), colour.name(), background.name(), ratioText(needed)));
    }

    void checkCheck(QAbstractButton* box, const QString& text)
    {
        checkInsideParent();
        if (!text.isEmpty())
            checkSize(text, box->sizeHint());
        checkTextContrast(text, box->foregroundRole(), m_rect);
        if (!box->isEnabled())
            return;
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const auto element
            = qobject_cast<QCheckBox*>(box) ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator;
        // The style gives the indicator's place in the widget's own coordinates, and the widget's
        // corner moves it into the picture.
        const QRect indicator = box->style()->subElementRect(element, &option, box).translated(m_rect.topLeft());
        // Starts two pixels outside the indicator, so that the soft edge of its outline is not
        // counted as the ground around it.
        const QColor background = surrounding(indicator.adjusted(-2, -2, 2, 2));
        // The strongest pixel decides, so an outline, a fill or a tick mark can each make the
        // indicator visible enough.
        const double ratio = contrastRatio(ink(indicator, background), background);
        if (ratio + 1e-6 < graphicContrast)
            fault(text,
                u"its box is %1 against %2, needs %3"_s.arg(
                    ratioText(ratio), background.name(), ratioText(graphicContrast)));
    }

    void checkField(QWidget* field, const QString& text, QPalette::ColorRole role)
    {
        // Two pixels are taken off each side to keep the outline out of the count for the text's
        // ground.
        checkTextContrast(text, role, m_rect.adjusted(2, 2, -2, -2));
        if (!field->isEnabled())
            return;
        // Its outline (or its fill) must stand out from what is around it.
        const QColor around = surrounding(m_rect);
        QColor edge = around;
        double best = 1;
        // Four bands two pixels thick, one along each side. The strongest of them decides, so a
        // field marked by nothing but a line at its bottom passes.
        for (const QRect& band : {QRect(m_rect.left(), m_rect.top(), m_rect.width(), 2),
                 QRect(m_rect.left(), m_rect.bottom() - 1, m_rect.width(), 2),
                 QRect(m_rect.left(), m_rect.top(), 2, m_rect.height()),
                 QRect(m_rect.right() - 1, m_rect.top(), 2, m_rect.height())}) {
            // Eight pixels are cut from both ends of a band, where rounded corners would mix in
            // other colours. On a field 200 px wide the top band is read over 184 px.
            const QColor found = ink(band.adjusted(band.width() > 2 ? 8 : 0, band.height() > 2 ? 8 : 0,
                                         band.width() > 2 ? -8 : 0, band.height() > 2 ? -8 : 0),
                around);
            if (const double r = contrastRatio(found, around); r > best) {
                best = r;
                edge = found;
            }
        }
        if (best + 1e-6 < graphicContrast)
            fault(text,
                u"its outline is %1 (%2 on %3), needs %4"_s.arg(
                    ratioText(best), edge.name(), around.name(), ratioText(graphicContrast)));
    }

    void checkTabs(QTabBar* tabs)
    {
        for (int i = 0; i < tabs->count(); ++i) {
            const QString text = tabs->tabText(i);
            const QRect tab = tabs->tabRect(i);
            // A tab needs its text's width and 16 px more. For a text of 60 px that is 76: a tab
            // of 75 passes by the slack, one of 74 is a fault.
            const int needed = tabs->fontMetrics().horizontalAdvance(text) + 16;
            if (tab.width() + slack < needed)
                fault(text, u"tab %1 needs %2 px wide, has %3"_s.arg(i).arg(needed).arg(tab.width()));
            const QRect area = tab.translated(m_rect.topLeft());
            const QColor background = dominant(area);
            // The text is measured as drawn, and held to the limit for body text whatever the size
            // of the font.
            const double ratio = contrastRatio(ink(area, background), background);
            if (ratio + 1e-6 < bodyContrast)
                fault(text,
                    u"contrast %1 on %2, needs %3"_s.arg(ratioText(ratio), background.name(), ratioText(bodyContrast)));
        }
    }

    // An icon of the icon font: its glyph exists, and what it draws (`glyph`, on a transparent ground) stands
    // out from `background`.
    void checkIcon(const QString& name, const QImage& glyph, const QColor& background)
    {
        // The busy arc is drawn, not taken from the icon font.
        if (!name.isEmpty() && name != widgets::ProgressSpinner::iconName && !theme::Icon::exists(name))
            return fault(name, u"the icon font has no glyph of this name (it draws an empty box or nothing)"_s);
        if (!m_widget->isEnabled())
            return;
        const QImage pixels = glyph.convertToFormat(QImage::Format_ARGB32);
        QColor strongest;
        // The most opaque pixel is taken as the ink, because the edges of a glyph are softened and
        // would look too faint. Among equals the first one counts, so an icon of several colours
        // is judged by one of them.
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (const QColor c = pixels.pixelColor(x, y); c.alpha() > strongest.alpha() || !strongest.isValid())
                    strongest = c;
        // Holds for an image without pixels and for one that is fully transparent.
        if (!strongest.isValid() || strongest.alpha() == 0)
            return fault(name, u"the icon draws nothing"_s);
        // An icon whose strongest pixel is still translucent is judged as it looks on its ground.
        const QColor drawn = over(strongest, background);
        const double ratio = contrastRatio(drawn, background);
        if (ratio + 1e-6 < graphicContrast)
            fault(name,
                u"icon contrast %1 (%2 on %3), needs %4"_s.arg(
                    ratioText(ratio), drawn.name(), background.name(), ratioText(graphicContrast)));
    }

    QWidget* m_root;
    QWidget* m_window;
    QImage m_picture;
    QWidget* m_widget = nullptr;
    QRect m_rect;
    QStringList m_faults;
};

} // namespace

// The WCAG ratio, the same whichever colour comes first. It runs from 1 for equal colours to 21
// for black and white, which is 1.05 over 0.05. Translucent colours must go through over() first.
double contrastRatio(const QColor& a, const QColor& b)
{
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The picture must be of the root's whole window, even when the root is a part of it. Faults come
// in the order the widgets are found, the root first.
QStringList legibilityFaults(QWidget* root, const QImage& picture)
{
    Inspection inspection(root, picture);
    QList<QWidget*> widgets {root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* widget : widgets)
        if (widget->isVisible() && widget->window() == root->window() && (widget == root || !widget->isWindow()))
            inspection.inspect(widget);
    return inspection.faults();
}

QStringList legibilityFaults(QWidget* root)
{
    // Entrances and fades end before the page is judged: a widget under an effect is not at rest.
    (void)QTest::qWaitFor(
        [root] {
            for (const QWidget* widget : root->window()->findChildren<QWidget*>())
                if (widget->isVisible() && widget->graphicsEffect()
                    && !qobject_cast<QGraphicsDropShadowEffect*>(widget->graphicsEffect()))
                    return false;
            return true;
        },
        3000);
    const QImage picture = grabWidget(root->window());
    // A failed grab is returned as a fault, since an empty list would read as a page with nothing
    // wrong.
    if (picture.isNull())
        return {u"%1: no picture of it could be taken"_s.arg(root->objectName())};
    return legibilityFaults(root, picture);
}

RowTheme::RowTheme()
{
    // Reads the column `dark` of the running test's data table, so this object belongs in a test
    // function whose data has that column as a bool.
    QFETCH(bool, dark);
    theme::applyTheme(dark ? theme::ThemeMode::dark : theme::ThemeMode::light);
}

RowTheme::~RowTheme()
{
    // Goes back to light whatever theme was set before, so that a test which sets none starts from
    // the same state.
    theme::applyTheme(theme::ThemeMode::light);
}

ShownLanguage::ShownLanguage(bool french)
{
    widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(french ? QLocale::French : QLocale::English)));
}

ShownLanguage::~ShownLanguage()
{
    // English is put back, not the language that was shown before, so nesting two of these does
    // not restore the outer one.
    widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(QLocale::English)));
}

namespace {

// The share of pixels two pictures of one size hold alike (no channel apart by more than 24).
double alikeShare(const QImage& a, const QImage& b)
{
    qint64 alike = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Lines are read as 32-bit pixels, so both pictures must be in such a format, and the
        // second at least as large as the first.
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            alike += std::abs(qRed(left[x]) - qRed(right[x])) <= 24
                && std::abs(qGreen(left[x]) - qGreen(right[x])) <= 24
                && std::abs(qBlue(left[x]) - qBlue(right[x])) <= 24;
    }
    // A null picture gives 0, which avoids a division by zero and counts as not alike.
    return a.isNull() ? 0 : double(alike) / (double(a.width()) * a.height());
}

} // namespace

void keepRealWindow(QWidget* root, const QString& where)
{
    // The offscreen platform has no real screen to photograph, and without a native window there
    // is nothing to grab. Both cases return quietly, as this keeps a picture and judges nothing.
    if (QGuiApplication::platformName() == u"offscreen" || !root->window()->windowHandle())
        return;
    QWidget* window = root->window();
    QScreen* screen = window->windowHandle()->screen();
    if (!screen)
        return;
    // Another window of the test may lie over this one (a page built beside it): the window is raised, and
    // the screen taken once it shows what the window draws.
    window->raise();
    const QImage drawn = grabWidget(window).convertToFormat(QImage::Format_RGB32);
    QImage shown;
    (void)QTest::qWaitFor(
        [&] {
            shown = screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            // The sizes are compared first, because alikeShare() reads both pictures at the same
            // positions. For 800 by 600, more than 470400 of the 480000 pixels must agree. If that
            // does not happen in three seconds, the last shot is kept anyway.
            return shown.size() == drawn.size() && alikeShare(shown, drawn) > 0.98;
        },
        3000);
    if (shown.isNull())
        return;
    QString name = where;
    // There is no tag outside a data-driven test. Within one, it keeps the rows from sharing a
    // name.
    if (const char* tag = QTest::currentDataTag())
        name += u'-' + QString::fromLatin1(tag);
    // Each run of other characters becomes one hyphen, so "settings page/dark" is kept as
    // "settings-page-dark" and cannot add a folder to the path.
    name.replace(QRegularExpression(u"[^A-Za-z0-9_-]+"_s), u"-"_s);
    keepScreenshot(shown, u"real-window/"_s + QCoreApplication::applicationName(), name);
}

QString legibilityReport(const QString& where, const QStringList& faults)
{
    // The report is returned even for an empty list, with a count of 0, but is logged only when
    // there are faults.
    const QString report = u"%1: %2 legibility fault(s)\n  "_s.arg(where).arg(faults.size()) + faults.join(u"\n  "_s);
    // The test's own message is cut short: the whole list goes to the log.
    if (!faults.isEmpty())
        qWarning().noquote() << report;
    return report;
}

} // namespace quillora::testing
