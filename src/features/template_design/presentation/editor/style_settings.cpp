/*
 * Builds three settings panels: one for a template's name, style, footer and grades, one for the
 * grade bands nested in it, and one for the style of a block. They share one cycle: an edit copies
 * the value held by the panel, changes one part and reports the copy without storing it. The owner
 * answers through setValue(), setBands() or setStyle(), which store the value and rebuild the
 * content but report nothing, so the cycle ends there. A rebuild calls freshContent(), adds the
 * controls, then prunes the kept fields and shows the content.
 */
#include "features/template_design/presentation/editor/style_settings.h"

#include "core/theme/icon.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "quillora_domain/template_editing/block_edits.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::template_design {

using namespace domain::templates;
namespace c = controls;

// Swaps the panel's content for an empty one and returns its column. `content` is the caller's own
// pointer and is changed here. The caller has to fill the column, then call prune() on `kept` and
// show the content; until then the released fields have no parent.
QVBoxLayout* freshContent(QWidget* panel, QWidget*& content, KeptFields& kept)
{
    // Comes first, so that the kept fields are out of the old content, and the focus noted, before
    // it is hidden and deleted.
    kept.release();
    if (content) {
        content->hide();
        // Not deleted at once, because a rebuild can run inside a signal from one of its own
        // widgets, such as a clicked chip.
        content->deleteLater();
    }
    // The outer layout is made once and takes each later content.
    if (!panel->layout()) {
        auto* outer = new QVBoxLayout(panel);
        outer->setContentsMargins(0, 0, 0, 0);
    }
    content = new QWidget(panel);
    panel->layout()->addWidget(content);
    return c::fields(content);
}

namespace {

// A band's minimum as the interface writes numbers: "62,5" in French, "62.5" in English, "60" for a whole one.
QString bandMinimumText(double minimum)
{
    // 'g' drops trailing zeros and keeps six significant digits: in English, 60.0 becomes "60" and
    // 66.66667 becomes "66.6667".
    return c::numberText(minimum, 'g', 6);
}

// A band's field under its label, which stays in sight once the field is filled.
QWidget* labelledBandField(widgets::ShownText label, QWidget* field)
{
    // A kept field is only housed here: the next release() takes it out again before this box is
    // deleted.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(widgets::makeLabel(std::move(label), theme::TextStyle::labelMedium));
    column->addWidget(field);
    return box;
}

} // namespace

// `changed` may be empty, and edits are then not reported. StyleSettings uses this when it makes
// the editor first and sets the callback afterwards.
GradeBandsEditor::GradeBandsEditor(
    std::vector<GradeBand> bands, std::function<void(std::vector<GradeBand>)> changed, QWidget* parent)
    : QWidget(parent)
    , m_bands(std::move(bands))
    , m_changed(std::move(changed))
{
    setObjectName(u"grade-bands"_s);
    rebuild();
}

// Does not call m_changed, so an owner can answer a reported edit with it. The rebuild has to
// follow the new list, since the handlers of the cards hold indices into it.
void GradeBandsEditor::setBands(std::vector<GradeBand> bands)
{
    m_bands = std::move(bands);
    rebuild();
}

// Makes one card per band, in the order of m_bands, and a button to add one. With no bands only
// the button is shown.
void GradeBandsEditor::rebuild()
{
    if (rebuildWhenReleased(this, [this] { rebuild(); }))
        return;
    QVBoxLayout* layout = freshContent(this, m_content, m_kept);
    layout->setSpacing(8);
    const int n = int(m_bands.size());
    // Reads m_changed when the edit happens, so a callback set after the build is used. m_bands
    // itself waits for setBands(); without that answer the next edit would start from the old
    // bands.
    const auto report = [this](std::vector<GradeBand> next) {
        if (m_changed)
            m_changed(std::move(next));
    };
    for (int i = 0; i < n; ++i) {
        const GradeBand band = m_bands[std::size_t(i)];
        const QString key = u"band-"_s + QString::number(i);
        // The card's fields carry the band count in their names, so adding or removing a band makes them anew.
        const QString suffix = u"/"_s + QString::number(n);
        auto* card = new QFrame;
        card->setObjectName(key + u"-"_s + QString::number(n));
        card->setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(card);
        auto* row = new QHBoxLayout;
        // With 3 bands the first minimum is kept as "band-0-min/3". Removing the first band makes
        // the name "band-0-min/2", a new field filled from the band now in front; a reused one
        // would still show the removed band's text.
        auto* min = m_kept.take<QLineEdit>(key + u"-min"_s + suffix, [&] {
            auto* made = new QLineEdit(bandMinimumText(band.min));
            widgets::bindToolTip(made, &widgets::UiTexts::tbGradeMin);
            made->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            made->setFixedWidth(90);
            return made;
        });
        // take() looks fields up by its own key, so the object name can be the plain one without
        // the count.
        min->setObjectName(key + u"-min"_s);
        QObject::disconnect(min, &QLineEdit::textEdited, nullptr, nullptr);
        connect(min, &QLineEdit::textEdited, this, [this, i, report](const QString& typed) {
            // Text that bandMinimum() gives no number for is not reported: the field keeps the
            // text and m_bands the last number.
            const std::optional<double> value = bandMinimum(typed);
            if (!value)
                return;
            std::vector<GradeBand> next = m_bands;
            next[std::size_t(i)].min = *value;
            report(next);
        });
        auto* grade = m_kept.take<QLineEdit>(key + u"-grade"_s + suffix, [&] {
            auto* made = new QLineEdit(band.grade);
            widgets::bindToolTip(made, &widgets::UiTexts::tbGradeLetter);
            return made;
        });
        grade->setObjectName(key + u"-grade"_s);
        QObject::disconnect(grade, &QLineEdit::textEdited, nullptr, nullptr);
        connect(grade, &QLineEdit::textEdited, this, [this, i, report](const QString& typed) {
            std::vector<GradeBand> next = m_bands;
            // Only the reported grade is trimmed. The field keeps its spaces, so the person can go
            // on typing after one.
            next[std::size_t(i)].grade = typed.trimmed();
            report(next);
        });
        auto* remove = new QToolButton;
        remove->setObjectName(key + u"-remove"_s);
        remove->setIcon(theme::Icon::icon(u"close"_s));
        widgets::bindToolTip(remove, &widgets::UiTexts::tbRemoveGrade);
        remove->setAutoRaise(true);
        // The last remaining band cannot be removed, so this button does not empty the list.
        remove->setEnabled(n >= 2);
        connect(remove, &QToolButton::clicked, this, [this, i, report] { report(withBandRemoved(m_bands, i)); });
        row->addWidget(labelledBandField(&widgets::UiTexts::tbGradeMin, min));
        row->addSpacing(8);
        row->addWidget(labelledBandField(&widgets::UiTexts::tbGradeLetter, grade), 1);
        row->addWidget(remove, 0, Qt::AlignBottom);
        column->addLayout(row);
        column->addSpacing(8);
        // Kept under names such as "band-0-words/3-en" and "band-0-words/3-fr"; a report replaces
        // the whole descriptor, both languages together.
        column->addWidget(c::localText(
            m_kept, band.descriptor,
            [this, i, report](LocalText text) {
                std::vector<GradeBand> next = m_bands;
                next[std::size_t(i)].descriptor = text;
                report(next);
            },
            false, {}, key + u"-words"_s + suffix));
        layout->addWidget(card);
    }
    QPushButton* add = widgets::makeButton(&widgets::UiTexts::tbAddGrade, widgets::ButtonVariant::outlined);
    add->setObjectName(u"band-add"_s);
    widgets::setButtonIcon(add, u"add"_s);
    // Adding changes the count, so the rebuild after setBands() makes the fields of all the cards
    // anew.
    connect(add, &QPushButton::clicked, this, [this, report] { report(withBandAdded(m_bands)); });
    layout->addWidget(add, 0, Qt::AlignLeft);
    // Fields named for an earlier band count were not taken back and are deleted here, along with
    // handlers that hold old indices.
    m_kept.prune();
    m_content->show();
}

// Either callback may be empty; the edits it would carry are then dropped.
StyleSettings::StyleSettings(ReportTemplate layout, QString name, std::function<void(ReportTemplate)> templateChanged,
    std::function<void(QString)> nameChanged, QWidget* parent)
    : QWidget(parent)
    , m_template(std::move(layout))
    , m_name(std::move(name))
    , m_templateChanged(std::move(templateChanged))
    , m_nameChanged(std::move(nameChanged))
{
    setObjectName(u"style-settings"_s);
    rebuild();
}

// Takes the template and the name together and reports nothing. If a slider is held, the new
// values are stored at once but the controls wait for its release.
void StyleSettings::setValue(ReportTemplate layout, QString name)
{
    m_template = std::move(layout);
    m_name = std::move(name);
    rebuild();
}

void StyleSettings::rebuild()
{
    // Sliders report during the drag, so an owner that answers with setValue() lands here while
    // the thumb is held. Rebuilding then would detach the slider under the pointer; the later call
    // reads m_template as it stands at the release.
    if (rebuildWhenReleased(this, [this] { rebuild(); }))
        return;
    const widgets::UiTexts& t = widgets::uiTexts();
    QVBoxLayout* layout = freshContent(this, m_content, m_kept);
    // The handlers below carry this copy and start each change from it. A handler left from an
    // earlier build would undo later edits, which is why kept controls are connected again at each
    // build.
    const ReportTemplate tp = m_template;
    const TemplateStyle s = tp.style;
    const auto add = [&](QWidget* widget) { layout->addWidget(widget); };
    const auto apply = [this](ReportTemplate next) {
        if (m_templateChanged)
            m_templateChanged(std::move(next));
    };
    // Wraps a change to the style alone: copies the template, edits the copy and reports it.
    // `change` runs before this returns, so the lambdas passed in can take their value by
    // reference.
    const auto style = [tp, apply](auto change) {
        ReportTemplate next = tp;
        change(next.style);
        apply(next);
    };
    // Makes a handler for a setting outside the style: `change` gets the copied template and the
    // value the control reports. The handler outlives this call, so it holds copies.
    const auto field = [&](auto change) {
        return [tp, apply, change](auto value) {
            ReportTemplate next = tp;
            change(next, value);
            apply(next);
        };
    };

    auto* nameBox = new QWidget;
    auto* nameColumn = new QVBoxLayout(nameBox);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->addWidget(widgets::makeLabel(&widgets::UiTexts::tbNameLabel, theme::TextStyle::labelMedium));
    // m_name fills the field only when it is made; a field taken back holds what was typed. The
    // name goes out through its own callback, apart from the template.
    auto* name = m_kept.take<QLineEdit>(u"tpl-name"_s, [&] { return new QLineEdit(m_name); });
    QObject::disconnect(name, &QLineEdit::textEdited, nullptr, nullptr);
    connect(name, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (m_nameChanged)
            m_nameChanged(typed);
    });
    nameColumn->addWidget(name);
    add(nameBox);
    // Chips carry enumeration values as ints and the handler casts them back, so each choice has
    // to be listed from the enumeration itself.
    add(c::segmented(t.tbPeriod(), int(tp.period),
        {{int(ReportPeriod::sequence), t.tbPeriodSequence()}, {int(ReportPeriod::term), t.tbPeriodTerm()},
            {int(ReportPeriod::annual), t.tbPeriodAnnual()}},
        field([](ReportTemplate& n, int v) { n.period = ReportPeriod(v); })));
    add(c::caption(t.tbAccent()));
    add(c::swatches(
        {u"#1F4E79"_s, u"#0F5132"_s, u"#7A1F1F"_s, u"#5B2C83"_s, u"#8A5A00"_s, u"#333333"_s, u"#2E75B6"_s,
            u"#2B2E83"_s},
        s.accent, [style](QString v) { style([&](TemplateStyle& st) { st.accent = v; }); }, u"accent"_s));
    // A size of 9.5 sits at position (9.5 - 7) / 0.5 = 5 of 10. A stored size outside 7 to 12
    // shows the thumb at the nearest end and is not changed until the thumb moves.
    add(c::slider(m_kept, t.tbFontSize(), s.fontSize, 7, 12, 0.5,
        [style](double v) { style([&](TemplateStyle& st) { st.fontSize = v; }); }));
    add(c::slider(
        m_kept, t.tbMargin(), tp.margin, 14, 56, 1, field([](ReportTemplate& n, double v) { n.margin = v; })));
    add(c::segmented(t.tbFont(), int(s.font),
        {{int(TemplateFont::sans), t.tbFontSans()}, {int(TemplateFont::serif), t.tbFontSerif()}},
        [style](int v) { style([&](TemplateStyle& st) { st.font = TemplateFont(v); }); }));
    add(c::segmented(t.tbHeaderFill(), int(s.headerFill),
        {{int(HeaderFill::tint), t.tbFillTint()}, {int(HeaderFill::solid), t.tbFillSolid()}},
        [style](int v) { style([&](TemplateStyle& st) { st.headerFill = HeaderFill(v); }); }));
    add(c::switchRow(t.tbZebra(), s.zebra, [style](bool v) { style([&](TemplateStyle& st) { st.zebra = v; }); }));
    // Switching zebra off leaves zebraColor in the template, so the same colour is ringed when it
    // is switched on again. The swatches come and go with the rebuild that follows the switch.
    if (s.zebra) {
        add(c::caption(t.tbZebraColor()));
        add(c::swatches(
            {u"#F4F5F7"_s, u"#FFF4D6"_s, u"#EAF2FB"_s, u"#EEF7EE"_s, u"#F3EEF8"_s}, s.zebraColor,
            [style](QString v) { style([&](TemplateStyle& st) { st.zebraColor = v; }); }, u"swatch-zebra"_s));
    }
    add(c::switchRow(
        t.tbMarkLow(), s.markBelowPass, [style](bool v) { style([&](TemplateStyle& st) { st.markBelowPass = v; }); }));
    add(c::segmented(t.tbPageBorder(), int(s.pageBorder),
        {{int(PageBorder::none), t.tbBorderNone()}, {int(PageBorder::single), t.tbBorderSingle()},
            {int(PageBorder::double_), t.tbBorderDouble()}, {int(PageBorder::ornate), t.tbBorderOrnate()}},
        [style](int v) { style([&](TemplateStyle& st) { st.pageBorder = PageBorder(v); }); }));
    add(c::switchRow(
        t.tbWatermark(), s.watermark, [style](bool v) { style([&](TemplateStyle& st) { st.watermark = v; }); }));
    add(c::caption(t.tbPageColor()));
    add(c::swatches(
        {u"#FFFFFF"_s, u"#FFFDF5"_s, u"#F7FAFF"_s, u"#F6FBF7"_s, u"#FFF7F7"_s, u"#F7F5FF"_s}, s.pageColor,
        [style](QString v) { style([&](TemplateStyle& st) { st.pageColor = v; }); }, u"swatch-paper"_s));
    add(c::segmented(t.tbPattern(), int(s.pattern),
        {{int(PagePattern::none), t.tbPatternNone()}, {int(PagePattern::dots), t.tbPatternDots()},
            {int(PagePattern::lines), t.tbPatternLines()}, {int(PagePattern::grid), t.tbPatternGrid()},
            {int(PagePattern::diagonal), t.tbPatternDiagonal()}},
        [style](int v) { style([&](TemplateStyle& st) { st.pattern = PagePattern(v); }); }));
    // Tests the pattern of this build: after a pattern is picked, the colours appear once the
    // owner passes the new template back.
    if (s.pattern != PagePattern::none) {
        add(c::caption(t.tbPatternColor()));
        add(c::swatches(
            {u"#D8DEE9"_s, u"#E8DCC0"_s, u"#CFE3D4"_s, u"#E9CFCF"_s, u"#D9D2EE"_s, u"#C8D6E5"_s}, s.patternColor,
            [style](QString v) { style([&](TemplateStyle& st) { st.patternColor = v; }); }, u"swatch-pattern"_s));
    }
    add(c::divider());
    add(c::heading(t.tbFooterSection()));
    // Without a caption the two fields show just their language labels; they are kept as
    // "footer-en" and "footer-fr".
    add(c::localText(
        m_kept, tp.footer, field([](ReportTemplate& n, LocalText v) { n.footer = v; }), false, {}, u"footer"_s));
    add(c::switchRow(
        t.tbFooterPage(), tp.footerPageNumber, field([](ReportTemplate& n, bool v) { n.footerPageNumber = v; })));
    add(c::switchRow(t.tbFooterDate(), tp.footerDate, field([](ReportTemplate& n, bool v) { n.footerDate = v; })));
    add(c::divider());
    add(c::heading(t.tbGradesSection()));
    // The whole editor is kept as one field, with its own kept fields inside, so typing in a band
    // survives a rebuild of this panel. It starts without a callback, which is set below.
    auto* bands = m_kept.take<GradeBandsEditor>(u"grade-bands"_s, [&] { return new GradeBandsEditor(tp.grades, {}); });
    // Skipping equal bands spares the cards a rebuild when something else changed, such as the
    // margin. After an edit in a card the two differ, as the editor does not store its own edits.
    if (bands->bands() != tp.grades)
        bands->setBands(tp.grades);
    // Through the template: the bands become its grading scale.
    bands->setOnChanged([tp, apply](std::vector<GradeBand> next) {
        // The callback is replaced at each rebuild because it starts from a copy of the template;
        // an older one would bring back earlier settings with the next grade edit.
        ReportTemplate changed = tp;
        changed.grades = std::move(next);
        apply(changed);
    });
    add(bands);
    // Takes up the spare height, so the controls stay together at the top.
    layout->addStretch(1);
    // Can also give the focus back to a field inside the band editor, which release() noted as a
    // descendant of a kept field.
    m_kept.prune();
    m_content->show();
}

// Reports each change as a whole style; with an empty `changed` the edits are dropped.
BlockStyleSettings::BlockStyleSettings(BlockStyle style, std::function<void(BlockStyle)> changed, QWidget* parent)
    : QWidget(parent)
    , m_style(std::move(style))
    , m_changed(std::move(changed))
{
    setObjectName(u"block-style-settings"_s);
    rebuild();
}

// Stores and rebuilds without calling m_changed, so an owner can call it in answer to a reported
// change.
void BlockStyleSettings::setStyle(BlockStyle style)
{
    m_style = std::move(style);
    rebuild();
}

void BlockStyleSettings::rebuild()
{
    // While a slider is held, m_style can be replaced but the controls stay; the call made at the
    // release reads the latest style.
    if (rebuildWhenReleased(this, [this] { rebuild(); }))
        return;
    const widgets::UiTexts& t = widgets::uiTexts();
    QVBoxLayout* layout = freshContent(this, m_content, m_kept);
    const BlockStyle s = m_style;
    const auto add = [&](QWidget* widget) { layout->addWidget(widget); };
    // Makes a handler from a change to one member. The other members go out as they were at this
    // build, while m_changed is read when the edit happens.
    const auto set = [this, s](auto change) {
        return [this, s, change](auto value) {
            BlockStyle next = s;
            change(next, value);
            if (m_changed)
                m_changed(next);
        };
    };
    // The empty first code gives the "none" swatch, which reports an empty string as the colour.
    // The list serves both the frame and the text.
    const QStringList inks {
        QString(), u"#000000"_s, u"#1F4E79"_s, u"#7A1F1F"_s, u"#0F5132"_s, u"#2B2E83"_s, u"#8A5A00"_s};

    add(c::heading(t.tbStylePosition()));
    add(c::segmented(t.tbBoxAlign(), int(s.align),
        {{int(BoxAlign::left), t.tbAlignLeft()}, {int(BoxAlign::center), t.tbAlignCenter()},
            {int(BoxAlign::right), t.tbAlignRight()}},
        set([](BlockStyle& n, int v) { n.align = BoxAlign(v); })));
    add(c::slider(m_kept, t.tbBoxWidth(), s.width, 30, 100, 5, set([](BlockStyle& n, double v) { n.width = v; })));
    // Runs on both sides of zero: 100 divisions, with 0 at position 50 and -10 at (-10 + 100) / 2
    // = 45.
    add(c::slider(m_kept, t.tbNudge(), s.offsetX, -100, 100, 2, set([](BlockStyle& n, double v) { n.offsetX = v; })));
    add(c::slider(
        m_kept, t.tbSpaceAbove(), s.spaceAbove, 0, 60, 1, set([](BlockStyle& n, double v) { n.spaceAbove = v; })));
    add(c::slider(
        m_kept, t.tbSpaceBelow(), s.spaceBelow, 0, 60, 1, set([](BlockStyle& n, double v) { n.spaceBelow = v; })));
    add(c::hint(t.tbArrowHint()));
    add(c::divider());
    add(c::heading(t.tbStyleBox()));
    add(c::segmented(t.tbFrame(), int(s.border),
        {{int(FrameWeight::none), t.tbBorderNone()}, {int(FrameWeight::thin), t.tbFrameThin()},
            {int(FrameWeight::medium), t.tbFrameMedium()}, {int(FrameWeight::thick), t.tbFrameThick()}},
        set([](BlockStyle& n, int v) { n.border = FrameWeight(v); })));
    // Without a frame its colours are left out, but borderColor keeps its value for when a frame
    // is chosen again.
    if (s.border != FrameWeight::none) {
        add(c::caption(t.tbFrameColor()));
        add(c::swatches(inks, s.borderColor, set([](BlockStyle& n, QString v) { n.borderColor = v; }), u"frame"_s));
    }
    add(c::slider(m_kept, t.tbCorners(), s.radius, 0, 20, 1, set([](BlockStyle& n, double v) { n.radius = v; })));
    add(c::slider(m_kept, t.tbPadding(), s.padding, 0, 30, 1, set([](BlockStyle& n, double v) { n.padding = v; })));
    add(c::caption(t.tbFill()));
    add(c::swatches({QString(), u"#FFFFFF"_s, u"#F4F5F7"_s, u"#FFF4D6"_s, u"#EAF2FB"_s, u"#EEF7EE"_s, u"#FBEAEA"_s},
        s.background, set([](BlockStyle& n, QString v) { n.background = v; }), u"fill"_s));
    add(c::divider());
    add(c::heading(t.tbStyleText()));
    add(c::segmented(t.tbFont(), int(s.font),
        {{int(FontChoice::page), t.tbFontPage()}, {int(FontChoice::sans), t.tbFontSans()},
            {int(FontChoice::serif), t.tbFontSerif()}},
        set([](BlockStyle& n, int v) { n.font = FontChoice(v); })));
    // Steps of 0.1 from 0.7 to 1.6 give 9 divisions, with 1.0 at position 3.
    add(c::slider(
        m_kept, t.tbTextSize(), s.textScale, 0.7, 1.6, 0.1, set([](BlockStyle& n, double v) { n.textScale = v; })));
    add(c::switchRow(t.tbBold(), s.bold, set([](BlockStyle& n, bool v) { n.bold = v; })));
    add(c::segmented(t.tbAlign(), int(s.textAlign),
        {{int(TextAlignChoice::automatic), t.tbAlignAuto()}, {int(TextAlignChoice::left), t.tbAlignLeft()},
            {int(TextAlignChoice::center), t.tbAlignCenter()}, {int(TextAlignChoice::right), t.tbAlignRight()}},
        set([](BlockStyle& n, int v) { n.textAlign = TextAlignChoice(v); })));
    add(c::caption(t.tbTextColor()));
    add(c::swatches(inks, s.textColor, set([](BlockStyle& n, QString v) { n.textColor = v; }), u"ink"_s));
    // Offered only when the style differs from the default. The reset reports a default style like
    // any other edit, so the button goes away with the rebuild that setStyle() does. The sliders
    // are the only kept controls here, and slider() places their thumbs from the value at each
    // build, so they follow the reset too.
    if (!s.isDefault()) {
        QPushButton* reset = widgets::makeButton(&widgets::UiTexts::tbStyleReset, widgets::ButtonVariant::text);
        reset->setObjectName(u"style-reset"_s);
        widgets::setButtonIcon(reset, u"restart_alt"_s);
        connect(reset, &QPushButton::clicked, this, [this] {
            if (m_changed)
                m_changed(BlockStyle {});
        });
        add(reset);
    }
    layout->addStretch(1);
    // Deletes sliders that were not taken back, for instance those kept under labels of another
    // interface language.
    m_kept.prune();
    m_content->show();
}

} // namespace quillora::template_design
