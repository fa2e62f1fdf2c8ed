/*
 * Turns the style sheet template and one Theme into the finished text that Qt reads.
 * Theme::styleSheet walks the template once from front to back, copies the text between
 * placeholders and has roleColor or sizeText write what each placeholder stands for, then adds the
 * rules that textStyleRules makes from the text style table. The system's text scale comes in
 * beside the theme's own values, so the same Theme can give a different sheet on a later call. A
 * name in the template that neither lookup knows ends the program through qFatal.
 */
#include "core/theme/quillora_theme.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

// The style sheet is written with placeholders: "@role" is a colour of the scheme, "@role/12" the same
// colour at 12 % opacity, "%name" a size of the metrics in pixels, "%name:pt" the same as a font size.
namespace quillora::theme {
namespace {

// Order matters here: of two rules with equally specific selectors, the later wins.
// QPushButton[variant="outlined"] weighs as much as QPushButton:hover and follows it, so it
// replaces the filled button's hover colour and brings its own :hover and :disabled rules;
// likewise a checked segment keeps its accent under the pointer because :checked comes after
// :hover. The placeholders for hints and chip padding have no semicolon after them, as their text
// brings its own or is empty. An @ or % directly before a letter, digit or underscore is read as a
// placeholder, even inside a CSS comment.
const QString sheetTemplate = uR"(
QToolTip { background-color: @inverseSurface; color: @onInverseSurface; border: none; padding: 4px 8px;
  border-radius: 4px; }

QPushButton { background-color: @primary; color: @onPrimary; border: none; border-radius: %buttonRadius;
  min-height: %buttonMinHeight; padding: 0px %buttonPaddingH; font-size: %buttonTextSize:pt; font-weight: 600; }
QPushButton:hover { background-color: @primary/90; }
QPushButton:pressed { background-color: @primary/80; }
QPushButton:disabled { background-color: @onSurface/12; color: @onSurface/38; }
QPushButton[variant="outlined"] { background-color: transparent; color: @primary; border: 1px solid @outline;
  min-height: %outlinedMinHeight; }
QPushButton[variant="outlined"]:hover { background-color: @primary/8; }
QPushButton[variant="outlined"]:disabled { background-color: transparent; color: @onSurface/38;
  border-color: @onSurface/12; }
QPushButton[variant="text"] { background-color: transparent; color: @primary; min-height: %textButtonMinHeight;
  padding: 0px %textButtonPaddingH; }
QPushButton[variant="text"]:hover { background-color: @primary/8; }
QPushButton[variant="text"]:disabled { background-color: transparent; color: @onSurface/38; }
QPushButton:flat { background-color: transparent; color: @onSurface; border-radius: 8px; padding: 0px; }
QPushButton:flat:hover { background-color: @onSurface/8; }
QPushButton:flat:pressed { background-color: @onSurface/12; }
QPushButton[variant="destructive"] { background-color: @error; color: @onError; }
QPushButton[variant="destructive"]:hover { background-color: @error/90; }
QPushButton[variant="destructive"]:disabled { background-color: @onSurface/12; color: @onSurface/38; }
QPushButton[segment] { background-color: transparent; color: @onSurface; border: 1px solid @outline;
  border-radius: 0px; min-height: 38px; padding: 0px 12px; font-size: %segmentTextSize:pt; }
QPushButton[segment="first"] { border-top-left-radius: 20px; border-bottom-left-radius: 20px; }
QPushButton[segment="last"] { border-top-right-radius: 20px; border-bottom-right-radius: 20px; }
QPushButton[segment]:hover { background-color: @onSurface/8; }
QPushButton[segment]:checked { background-color: @primary; color: @onPrimary; border-color: @primary; }
QPushButton[choiceCard] { background-color: transparent; color: @onSurface; border: 1px solid @outline; }
QPushButton[choiceCard]:hover { background-color: @onSurface/8; }
QPushButton[choiceCard]:checked { background-color: @secondaryContainer; color: @onSecondaryContainer; }
QPushButton[segment]:disabled { background-color: transparent; color: @onSurface/38; border-color: @onSurface/12; }
QPushButton[segment]:checked:disabled { background-color: @onSurface/12; color: @onSurface; }
QPushButton[statusButton] { background-color: @surfaceContainerHighest; color: @onSurface; border-radius: 12px;
  min-height: 48px; padding: 0px; font-weight: 700; }
QPushButton[statusButton]:hover { background-color: @onSurface/12; }
QPushButton[statusButton="selected"] { background-color: @primary; color: @onPrimary; }
QPushButton[variant="tonal"] { background-color: @secondaryContainer; color: @onSecondaryContainer; }
QPushButton[variant="tonal"]:hover { background-color: @secondaryContainer/90; }

QToolButton { background-color: transparent; border: none; border-radius: 20px; padding: 8px;
  color: @onSurfaceVariant; }
QToolButton:hover { background-color: @onSurface/8; }
QToolButton:pressed { background-color: @onSurface/12; }
QToolButton::menu-indicator { width: 0px; }
QToolButton#technicalDetailsToggle { border-radius: 4px; padding: 4px; }

QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit {
  background-color: @surfaceContainerLow; color: @onSurface; border: 1px solid @outline;
  border-radius: %inputRadius; padding: %inputPadding; selection-background-color: @primary/24;
  selection-color: @onSurface; %hintFont }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QDateEdit:focus { border: %inputFocusBorderWidth solid @primary; padding: %inputFocusPadding; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QComboBox:disabled, QDateEdit:disabled {
  color: @onSurface/38; border-color: @onSurface/12; }
QLineEdit[outlinedField="true"] { border-radius: 4px; }
QLineEdit[error="true"], QLineEdit[error="true"]:focus { border-color: @error; }
QComboBox::drop-down { border: none; width: 24px; }
QComboBox QAbstractItemView { background-color: @surfaceContainer; color: @onSurface; border: 1px solid @outlineVariant;
  selection-background-color: @onSurface/8; selection-color: @onSurface; }

QMenu { background-color: @surfaceContainer; color: @onSurface; border: 1px solid @outlineVariant; border-radius: 4px;
  padding: 8px 0px; }
QMenu::item { padding: 14px 24px 14px 12px; }
QMenu::item:selected { background-color: @onSurface/8; }
QMenu::item:disabled { color: @onSurface/38; }
QMenu::separator { height: 1px; background-color: @outlineVariant; margin: 8px 0px; }
QMenuBar { background-color: @surface; color: @onSurface; border-bottom: 1px solid @outlineVariant; }
QMenuBar::item { background-color: transparent; padding: 6px 12px; border-radius: 4px; }
QMenuBar::item:selected { background-color: @onSurface/8; }

QScrollArea, QScrollArea > QWidget > QWidget#scrollContent { background-color: transparent; border: none; }
QScrollBar:vertical { background-color: transparent; width: 10px; margin: 0px; }
QScrollBar::handle:vertical { background-color: @onSurfaceVariant/40; border-radius: 3px; min-height: 32px;
  margin: 2px; }
QScrollBar:horizontal { background-color: transparent; height: 10px; margin: 0px; }
QScrollBar::handle:horizontal { background-color: @onSurfaceVariant/40; border-radius: 3px; min-width: 32px;
  margin: 2px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background-color: transparent; }

QProgressBar { background-color: @surfaceContainerHighest; border: none; border-radius: 2px; max-height: 4px;
  text-align: center; color: transparent; }
QProgressBar::chunk { background-color: @primary; border-radius: 2px; }

QListView, QTreeView, QTableView { background-color: @surface; color: @onSurface;
  alternate-background-color: @surfaceContainerLow; selection-background-color: @primary/12;
  selection-color: @onSurface; border: 1px solid @outlineVariant; gridline-color: @outlineVariant; }
QTableView#tableRowsView { background: transparent; border: none; }
QFrame#tableCardFrame { border: none; border-radius: 12px; }
QHeaderView::section { background-color: @surfaceContainerLow; color: @onSurfaceVariant; border: none;
  border-bottom: 1px solid @outlineVariant; padding: 8px; font-weight: 600; }
QCheckBox, QRadioButton { color: @onSurface; spacing: 8px; }
QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: @surfaceContainerHigh; }
QCalendarWidget QToolButton { color: @onSurface; }
QCalendarWidget QAbstractItemView { background-color: @surface; color: @onSurface; border: none;
  selection-background-color: @primary; selection-color: @onPrimary; }

QDialog { background-color: @surface; }
QFrame[card="true"] { background-color: @surface; border: %cardBorderWidth solid @outlineVariant;
  border-radius: %cardRadius; }
QFrame[outlinedBox="true"] { background-color: @surface; border: 1px solid @outlineVariant; border-radius: 12px; }
QFrame[outlinedBox="true"][error="true"] { border-color: @error; }
QFrame[shadedRow="true"] { background-color: @surfaceContainerLow; border-radius: 8px; }
QFrame[divider="true"] { background-color: @outlineVariant; border: none; min-height: 1px; max-height: 1px; }
*[chip="true"] { background-color: @surfaceContainerLow; color: @onSurface; border: 1px solid @outlineVariant;
  border-radius: %chipRadius; font-size: %chipTextSize:pt; font-weight: 500; %chipPadding }
QFrame#iconBadge { background-color: @primary/12; border-radius: 12px; }
QFrame[accentCard="true"] { background-color: @primaryContainer; border-radius: %cardRadius; }
QFrame[errorBox="true"] { background-color: @errorContainer; border-radius: %cardRadius; }
QFrame[errorBox="true"] QLabel { color: @onErrorContainer; }
QFrame[tonalCard="true"] { background-color: @secondaryContainer; border-radius: 12px; }
QFrame[tonalCard="true"] QLabel { color: @onSecondaryContainer; }
QFrame#dashTileIcon { background-color: @secondaryContainer; border-radius: 12px; }
QLabel#pageHeaderEyebrow { color: @primary; }
QWidget#appSheetOverlay, QWidget#appSheetScrim { background-color: @scrim; }
QWidget#appSheetPanel { background-color: @surface; border-top-left-radius: 28px; border-top-right-radius: 28px;
  border-top: 1px solid @outline; }
QDialog#appSheetDialog { background-color: @surfaceContainerHigh; border: 1px solid @outline; }
QDialog#appSheetDialog QWidget#appSheet, QDialog#appSheetDialog QWidget#appSheetActions {
  background-color: @surfaceContainerHigh; }
QFrame#appSheetHandle { background-color: @onSurfaceVariant/40; border: none; border-radius: 2px; }
QWidget#appSheetActions, QWidget#stickyFormActions { background-color: @surface;
  border-top: 1px solid @outlineVariant; }
QWidget#appSurface { background-color: @surface; }
)"_s;

// Opaque colours become #rrggbb; others keep their opacity as a fraction, so black at 38 % gives
// rgba(0, 0, 0, 0.38).
QString cssColor(const QColor& color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    // The alpha is cut to three significant digits because QColor stores it in steps: 0.38 comes
    // back as about 0.379995 and would otherwise be written that way.
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'g', 3));
}

// Box sizes are whole pixels, rounded up so that a thin border never shrinks to nothing: 1.5 gives
// 2px. The small amount taken off first keeps a whole number with a trace of floating-point error
// from gaining a pixel, so 12.0000000001 stays 12px.
QString px(double value)
{
    return QString::number(int(std::ceil(value - 1e-9))) + u"px"_s;
}
// Font sizes keep their fraction, to five significant digits, where px rounds up to whole pixels.
// The text scale must already be in the value passed in.
QString pt(double pixels)
{
    return QString::number(pointsFromPixels(pixels), 'g', 5) + u"pt"_s;
}

// The sizes the template names, in logical pixels.
double sizeNamed(const ComponentMetrics& m, QStringView name)
{
    // Made on each call because the values come from the metrics given. The outlined button's
    // height is 2 less since its 1px border adds a pixel above and below the content, which leaves
    // it as tall as a filled one. For the focus padding, a padding of 12 and a focus border of 2
    // give 12 + 1 - 2 = 11, so border and padding add up to 13 with or without focus; the border
    // is rounded up there just as px rounds it when written.
    const struct {
        QStringView name;
        double value;
    } sizes[] = {
        {u"buttonRadius", m.buttonRadius},
        {u"buttonMinHeight", m.buttonMinHeight},
        {u"outlinedMinHeight", m.buttonMinHeight - 2},
        {u"buttonPaddingH", m.buttonPaddingH},
        {u"buttonTextSize", m.buttonTextSize},
        {u"textButtonMinHeight", m.textButtonMinHeight},
        {u"textButtonPaddingH", m.textButtonPaddingH},
        {u"segmentTextSize", 14},
        {u"inputRadius", m.inputRadius},
        {u"inputPadding", m.inputPadding},
        {u"inputFocusBorderWidth", m.inputFocusBorderWidth},
        // A thicker focus border takes its width from the padding so the text does not move.
        {u"inputFocusPadding", m.inputPadding + 1 - std::ceil(m.inputFocusBorderWidth)},
        {u"cardBorderWidth", m.cardBorderWidth},
        {u"cardRadius", m.cardRadius},
        {u"chipRadius", m.chipRadius},
        {u"chipTextSize", m.chipTextSize},
    };
    for (const auto& size : sizes) {
        if (size.name == name)
            return size.value;
    }
    // Reached only when the template and the table disagree. qFatal does not return, so the
    // function needs no value after it; a new size placeholder needs its entry above before the
    // sheet is next built.
    qFatal("style sheet names an unknown size %s", qPrintable(name.toString()));
}

// A size placeholder as written in the style sheet; two stand for whole declarations that only some
// themes have.
QString sizeText(const ComponentMetrics& m, QStringView name, bool asFontSize, double textScale)
{
    // Without a hint size the placeholder vanishes and the field rule sets no font size. The size
    // is scaled here because this branch returns before the general scaling below.
    if (name == u"hintFont")
        return m.hintSize ? u"font-size: "_s + pt(*m.hintSize * textScale) + u';' : QString();
    // The horizontal padding decides for both, so metrics that set it must set the vertical one as
    // well. The vertical value is written first, as CSS expects.
    if (name == u"chipPadding")
        return m.chipPaddingH ? u"padding: "_s + px(*m.chipPaddingV) + u' ' + px(*m.chipPaddingH) + u';' : QString();
    // Only sizes marked :pt follow the text scale. Heights, paddings and radii keep their value
    // when the user enlarges the text.
    const double value = sizeNamed(m, name);
    return asFontSize ? pt(value * textScale) : px(value);
}

// Finds the role by its name in the scheme's table and reads the colour through the member pointer
// stored there, so the names in the template must match that table exactly, including case.
QString roleColor(const Theme& theme, QStringView name, QStringView percent)
{
    for (const ColorRoleInfo& info : colorRoles()) {
        if (info.name == name) {
            QColor color = theme.colors.*info.member;
            // The percentage multiplies the opacity the role already has: 12 on an opaque colour
            // gives 0.12, while 40 on one that is half transparent gives 0.2. It is empty for a
            // plain @role, which leaves the colour as it is. The change is made on a copy, so the
            // theme's scheme stays untouched.
            if (!percent.isEmpty())
                color.setAlphaF(float(color.alphaF() * percent.toInt() / 100.0));
            return cssColor(color);
        }
    }
    qFatal("style sheet names an unknown colour role %s", qPrintable(name.toString()));
}

// The text styles: their size for this theme's width and their colour.
QString textStyleRules(const Theme& theme, double textScale)
{
    // Each text style becomes one rule that a widget picks up through its textStyle property.
    // Compact themes take the style's second size, and both are multiplied by the text scale
    // before they become points.
    QString rules;
    for (const TextStyleSpec& spec : textStyles()) {
        rules += u"*[textStyle=\"%1\"] { font-size: %2; font-weight: %3;"_s.arg(
            spec.name, pt((theme.compact ? spec.compactSize : spec.size) * textScale), QString::number(spec.weight));
        // A style without a colour writes no colour at all, so the widget keeps what its other
        // rules or its palette give it.
        if (spec.color)
            rules += u" color: "_s + cssColor(theme.color(*spec.color)) + u';';
        rules += u" }\n"_s;
    }
    // A tone keeps the text style's size and changes its colour: secondary text, errors, accents.
    const std::pair<QLatin1StringView, ColorRole> tones[] = {{"muted"_L1, ColorRole::onSurfaceVariant},
        {"error"_L1, ColorRole::error}, {"primary"_L1, ColorRole::primary},
        {"onInverse"_L1, ColorRole::onInverseSurface}, {"onError"_L1, ColorRole::onError}};
    // These selectors weigh the same as the textStyle ones, one property each, so they must come
    // after them for a tone to replace the style's colour. The same holds for the bold rule below
    // and the style's weight.
    for (const auto& [tone, role] : tones)
        rules += u"*[tone=\"%1\"] { color: %2; }\n"_s.arg(tone, cssColor(theme.color(role)));
    rules += u"*[bold=\"true\"] { font-weight: 700; }\n"_s;
    // Texts laid straight on the deep blue brand backdrop stay readable in both themes.
    rules += u"QWidget[brandBackdrop=\"dark\"] QLabel { color: %1; }\n"_s.arg(
        cssColor(theme.color(ColorRole::onBrandBackdrop)));
    // The rule before this one outranks a plain tone selector, so a muted label on the backdrop
    // would lose its softer colour. Naming the tone as well makes this rule the more specific of
    // the two.
    rules += u"QWidget[brandBackdrop=\"dark\"] QLabel[tone=\"muted\"] { color: %1; }\n"_s.arg(
        cssColor(theme.color(ColorRole::onBrandBackdropVariant)));
    return rules;
}

} // namespace

// Builds the whole text anew on every call and keeps no copy, so callers that need it for several
// widgets should hold on to the result, as applyTheme does.
QString Theme::styleSheet() const
{
    // Groups 1 and 2 hold a colour role and its percentage, groups 3 and 4 a size name and the :pt
    // mark. "@primary/90" fills 1 and 2 with "primary" and "90"; "%buttonTextSize:pt" fills 3 and
    // 4. Names are matched as long as they go, so @surfaceContainerLow is not taken for @surface.
    static const QRegularExpression placeholder(uR"(@(\w+)(?:/(\d+))?|%(\w+)(:pt)?)"_s);
    // Compactness takes part in the limit, so a compact sheet may scale its text differently from
    // the full one under the same system setting.
    const double textScale = limitTextScale(systemTextScale(), compact);
    QString sheet;
    // End of the last placeholder handled; the text from here to the next match is copied
    // unchanged. Replaced text goes only into the result and is not searched again.
    qsizetype last = 0;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(sheetTemplate)) {
        sheet += QStringView(sheetTemplate).sliced(last, match.capturedStart() - last);
        // Exactly one side of the pattern matches, so a missing role name means that a size was
        // found.
        if (match.hasCaptured(1)) {
            sheet += roleColor(*this, match.capturedView(1), match.capturedView(2));
        } else {
            sheet += sizeText(metrics, match.capturedView(3), match.hasCaptured(4), textScale);
        }
        last = match.capturedEnd();
    }
    // Copies what follows the last placeholder, without which the closing rules would be cut off.
    sheet += QStringView(sheetTemplate).sliced(last);
    // The text styles go last so that they win over equally specific template rules: a chip that
    // also has a textStyle takes its font size from the style.
    return sheet + textStyleRules(*this, textScale);
}

} // namespace quillora::theme
