/*
 * Builds the controls of the editor's settings panels and carries some of them across a panel's
 * rebuilds. A panel detaches its kept fields with release(), builds new content in which slider(),
 * localText() and lines() take their fields back by name, then calls prune() to delete the
 * leftovers and restore the focus. Chips, switches, swatches and checklist rows are made anew from
 * the values passed in. An input control stores no setting: it reports the new value through its
 * callback and relies on the caller to build the panel again with it.
 */
#include "features/template_design/presentation/editor/settings_controls.h"

#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/wrap_layout.h"
#include "quillora_domain/template_editing/block_edits.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::template_design {

// Detaches the fields before the old content goes, since a Qt parent deletes its children. They
// have no owner until a control adds them to a layout again, so each release() must be followed by
// prune() in the same pass.
void KeptFields::release()
{
    m_focused = nullptr;
    // Read before the loop, because a widget loses the keyboard focus when setParent() takes it
    // out of its window.
    QWidget* focus = QApplication::focusWidget();
    for (Kept& kept : m_fields) {
        // A kept field can be a box around the real input, as in slider(), or a whole editor, so a
        // focused descendant counts too.
        if (kept.field && focus && (focus == kept.field || kept.field->isAncestorOf(focus)))
            m_focused = focus;
        kept.used = false;
        if (kept.field)
            kept.field->setParent(nullptr);
    }
}

// Ends a rebuild: release() cleared `used` and take() set it again, so a field still unmarked has
// no place in the new content.
void KeptFields::prune()
{
    for (auto it = m_fields.begin(); it != m_fields.end();) {
        // A field destroyed elsewhere leaves a null QPointer; deleting null does nothing and the
        // entry is dropped.
        if (!it->used || !it->field) {
            delete it->field.data();
            it = m_fields.erase(it);
        } else {
            // setParent() in release() hid the field, so it has to be shown explicitly.
            it->field->show();
            ++it;
        }
    }
    // Null when the focused widget was deleted with its field above; the focus is then left as it
    // is.
    if (m_focused)
        m_focused->setFocus(Qt::OtherFocusReason);
    m_focused = nullptr;
}

// Puts a rebuild off while a slider is held. The first held slider among the descendants gets a
// handler for its release, and true tells the caller to return without touching its content; false
// means it can rebuild now. `rebuild` may run later, so it has to read the panel's members then
// and not carry values from this call.
bool rebuildWhenReleased(QWidget* panel, const std::function<void()>& rebuild)
{
    for (QSlider* slider : panel->findChildren<QSlider*>()) {
        if (!slider->isSliderDown())
            continue;
        // The handler cuts its own connection, which exists only after connect() returns, hence
        // the shared holder. Without the cut, a kept slider would rebuild the panel again after
        // each later drag.
        const auto done = std::make_shared<QMetaObject::Connection>();
        *done = QObject::connect(slider, &QSlider::sliderReleased, panel, [done, rebuild] {
            QObject::disconnect(*done);
            rebuild();
        });
        return true;
    }
    return false;
}

namespace controls {

QString numberText(double value, char format, int precision)
{
    QLocale locale(widgets::uiTexts().localeName());
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, format, precision);
}

namespace {

using theme::ColorRole;
using theme::themeColor;

// The step decides the decimals, not the value: in English, 7 with a step of 0.5 gives "7.0",
// while 13.6 with a step of 1 is rounded to "14".
QString oneDecimalOrNone(double value, double step)
{
    return step < 1 ? numberText(value, 'f', 1) : numberText(std::round(value), 'f', 0);
}

// A plain text field of several lines that grows between a least and a most number of lines.
class LinesEdit final : public QPlainTextEdit {
public:
    // `least` must not exceed `most`, as std::clamp requires in sizeHint().
    LinesEdit(int least, int most)
        : m_least(least)
        , m_most(most)
    {
        // Tab moves on to the next field instead of entering a tab character.
        setTabChangesFocus(true);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const int lineHeight = fontMetrics().lineSpacing();
        // Counts paragraphs, not wrapped rows: with bounds 2 and 5, an empty document asks for 2
        // lines of height, 3 paragraphs for 3, and 8 for 5.
        const int count = std::clamp(int(document()->blockCount()), m_least, m_most);
        return {QPlainTextEdit::sizeHint().width(), count * lineHeight + 16};
    }
    // The same height as the hint, so a crowded layout does not squeeze the field below its lines.
    [[nodiscard]] QSize minimumSizeHint() const override { return {60, sizeHint().height()}; }

private:
    int m_least;
    int m_most;
};

// A round colour button that paints itself entirely. The thick ring follows `m_current`, fixed
// when the swatch is made, and not the checked state that a click toggles, so it moves only when
// the swatches are built again.
class Swatch final : public QToolButton {
public:
    Swatch(QString code, bool current)
        : m_code(std::move(code))
        , m_current(current)
    {
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        setChecked(current);
        setToolTip(m_code);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double ring = m_current ? 3 : 1;
        // The pen is centred on the outline, so the circle is inset by half its width: a ring of 3
        // takes 1.5 off each side, leaving 31 of 34 with the outer edge just inside.
        const QRectF box = QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
        painter.setPen(QPen(themeColor(m_current ? ColorRole::primary : ColorRole::outlineVariant), ring));
        // An empty string gives an invalid QColor, so the "none" swatch takes the surface colour
        // and the icon below, centred by 8 + 18 + 8 = 34.
        painter.setBrush(m_code.isEmpty() ? themeColor(ColorRole::surface) : QColor(m_code));
        painter.drawEllipse(box);
        if (m_code.isEmpty())
            theme::Icon::paint(painter, QRectF(8, 8, 18, 18), u"block"_s, themeColor(ColorRole::onSurfaceVariant));
    }

private:
    QString m_code;
    bool m_current;
};

// Marks a checklist drag; its data is the dragged row's position as decimal text.
inline constexpr char rowMime[] = "application/x-quillora-checklist-row";

// One chosen row of an ordered checklist; its handle starts the drag at once, and rows take drops.
class ChecklistRow final : public QWidget {
public:
    ChecklistRow(int position, std::function<void(int from, int to)> dropped)
        : m_position(position)
        , m_dropped(std::move(dropped))
    {
        setAcceptDrops(true);
    }
    void setHandle(QWidget* handle)
    {
        m_handle = handle;
        handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Starts on the press itself, without waiting for the pointer to move. exec() returns only
        // after the drop or the cancel.
        if (watched == m_handle && event->type() == QEvent::MouseButtonPress) {
            // Qt deletes the drag object after the operation, and the drag owns its mime data.
            auto* drag = new QDrag(this);
            auto* data = new QMimeData;
            data->setData(QString::fromLatin1(rowMime), QByteArray::number(m_position));
            drag->setMimeData(data);
            drag->setPixmap(grab());
            drag->exec(Qt::MoveAction);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasFormat(QString::fromLatin1(rowMime)))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (event->mimeData()->hasFormat(QString::fromLatin1(rowMime)))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        const int from = event->mimeData()->data(QString::fromLatin1(rowMime)).toInt();
        // The drop position among all rows: above this row's middle before it, else after it; then counted
        // among the rows that remain once the dragged one is out.
        int to = m_position + (event->position().y() > height() / 2.0 ? 1 : 0);
        // Taking out a row above the drop point moves that point up by one. Row 0 dropped on the
        // lower half of row 2 gives 3, then 2; row 3 dropped on the upper half of row 1 stays at
        // 1. A row dropped on itself ends at its own position, and the callback still runs.
        if (to > from)
            --to;
        event->acceptProposedAction();
        if (m_dropped)
            m_dropped(from, to);
    }

private:
    int m_position;
    std::function<void(int, int)> m_dropped;
    QWidget* m_handle = nullptr;
};

} // namespace

QVBoxLayout* fields(QWidget* panel)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    return layout;
}

QWidget* caption(const QString& text)
{
    QLabel* label = widgets::makeLabel(text, theme::TextStyle::labelLarge);
    label->setWordWrap(true);
    return label;
}

QWidget* heading(const QString& text)
{
    QLabel* label = widgets::makeLabel(text, theme::TextStyle::titleSmall);
    label->setWordWrap(true);
    return label;
}

QWidget* hint(const QString& text)
{
    QLabel* label = widgets::makeLabel(text, theme::TextStyle::bodySmall);
    label->setWordWrap(true);
    widgets::setTone(label, widgets::Tone::muted);
    return label;
}

QWidget* divider()
{
    return widgets::makeDivider();
}

// The state is set before connecting, so building the row reports nothing. `changed` is called
// without a check and must hold a function. Without a `name`, the object name comes from the label
// shown.
QWidget* switchRow(const QString& label, bool on, std::function<void(bool)> changed, const QString& name)
{
    auto* box = new QCheckBox(label);
    box->setObjectName(name.isEmpty() ? u"switch-"_s + label : name);
    box->setChecked(on);
    QObject::connect(box, &QCheckBox::toggled, box, [changed = std::move(changed)](bool value) { changed(value); });
    return box;
}

// The filled look is decided here from `current`; a click reports its value, and the filled chip
// moves when the panel is built again. If `current` matches no choice, none is filled.
QWidget* segmented(
    const QString& label, int current, const Choices& choices, std::function<void(int)> changed, const QString& name)
{
    auto* box = new QWidget;
    box->setObjectName(name.isEmpty() ? u"seg-"_s + label : name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!label.isEmpty())
        column->addWidget(caption(label));
    auto* chips = new QWidget;
    auto* wrap = new widgets::WrapLayout(chips, 4, 4);
    for (const auto& [value, text] : choices) {
        auto* chip = new QPushButton(text);
        chip->setObjectName(box->objectName() + u"-"_s + QString::number(value));
        chip->setCheckable(true);
        chip->setChecked(value == current);
        widgets::setButtonVariant(
            chip, value == current ? widgets::ButtonVariant::filled : widgets::ButtonVariant::outlined);
        QObject::connect(chip, &QPushButton::clicked, chip, [changed, value = value] { changed(value); });
        wrap->addWidget(chip);
    }
    column->addWidget(chips);
    return box;
}

// Position and value are linked by value = min + position * step. The range is set only when the
// slider is first made, so a label must keep the same bounds and step across rebuilds, and two
// sliders of a panel need different labels or the second takes the box of the first.
QWidget* slider(KeptFields& kept, const QString& label, double value, double min, double max, double step,
    std::function<void(double)> changed)
{
    // QSlider counts whole steps: 7 to 12 by 0.5 makes 10. Rounding keeps a quotient such as (1.6
    // - 0.7) / 0.1 from being cut to 8 should it land just under 9.
    const int divisions = int(std::round((max - min) / step));
    auto* box = kept.take<QWidget>(u"slider-"_s + label, [] { return new QWidget; });
    auto* slider = box->findChild<QSlider*>();
    auto* text = box->findChild<QLabel*>();
    if (!slider) {
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        text = widgets::makeLabel({}, theme::TextStyle::labelLarge);
        slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, divisions);
        column->addWidget(text);
        column->addWidget(slider);
    }
    // Shows the value as given, even off the grid: with 30 to 100 by 5, a value of 62 reads "62"
    // while the thumb goes to position 6, which stands for 60.
    text->setText(widgets::uiTexts().labelledText(label, oneDecimalOrNone(value, step)));
    // Drops the handler of the previous build, which holds an outdated callback; otherwise one
    // move would report twice.
    QObject::disconnect(slider, &QSlider::valueChanged, nullptr, nullptr);
    // A held thumb stays where the person has it. Blocking the signals keeps this placement from
    // counting as an edit.
    if (!slider->isSliderDown()) {
        const QSignalBlocker blocker(slider);
        slider->setValue(int(std::round((std::clamp(value, min, max) - min) / step)));
    }
    QObject::connect(
        slider, &QSlider::valueChanged, slider, [changed = std::move(changed), min, step, text, label](int position) {
            const double value = min + position * step;
            // The panels wait for the release before they rebuild, so the caption is updated from
            // here during the drag. `text` lives in the same box as the slider.
            text->setText(widgets::uiTexts().labelledText(label, oneDecimalOrNone(value, step)));
            changed(value);
        });
    return box;
}

// Each report is the whole text with one language replaced and the other taken from the `text` of
// this build. The caller therefore has to build again after a change; otherwise typing in French
// would send the English as it was before its own edit.
QWidget* localText(KeptFields& kept, const domain::templates::LocalText& text,
    std::function<void(domain::templates::LocalText)> changed, bool multiLine, const QString& captionText,
    const QString& base)
{
    const widgets::UiTexts& t = widgets::uiTexts();
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString prefix = captionText.isEmpty() ? QString() : widgets::uiTexts().labelledText(captionText, {}) + u' ';
    // Captures by reference because it runs only below, within this call; `report` outlives the
    // call and copies what it needs.
    const auto side = [&](bool english) {
        const QString name = base + (english ? u"-en"_s : u"-fr"_s);
        const QString label = prefix + (english ? t.tbTextEn() : t.tbTextFr());
        const QString value = english ? text.en : text.fr;
        auto* field = new QWidget;
        auto* inner = new QVBoxLayout(field);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(2);
        inner->addWidget(widgets::makeLabel(label, theme::TextStyle::labelMedium));
        const auto report = [changed, text, english](const QString& typed) {
            domain::templates::LocalText next = text;
            (english ? next.en : next.fr) = typed;
            changed(next);
        };
        if (multiLine) {
            // The value is set only when the field is made; one taken back keeps its own text and
            // cursor. The type is QPlainTextEdit because LinesEdit has no Q_OBJECT, which the
            // qobject_cast in take() needs.
            auto* edit = kept.take<QPlainTextEdit>(name, [&] {
                auto* made = new LinesEdit(2, 5);
                made->setPlainText(value);
                widgets::bindPlaceholder(made, &widgets::UiTexts::tbTextHint);
                return made;
            });
            QObject::disconnect(edit, &QPlainTextEdit::textChanged, nullptr, nullptr);
            QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, report] { report(edit->toPlainText()); });
            inner->addWidget(edit);
        } else {
            auto* edit = kept.take<QLineEdit>(name, [&] {
                auto* made = new QLineEdit(value);
                widgets::bindPlaceholder(made, &widgets::UiTexts::tbTextHint);
                return made;
            });
            // The old handler goes first, as it would report again from the earlier text.
            // textEdited() comes from typing, not from setText().
            QObject::disconnect(edit, &QLineEdit::textEdited, nullptr, nullptr);
            QObject::connect(edit, &QLineEdit::textEdited, edit, report);
            inner->addWidget(edit);
        }
        column->addWidget(field);
    };
    side(true);
    side(false);
    return box;
}

// The field holds the raw text while the callback gets the list from linesOf(). As the field is
// kept, whatever linesOf() leaves out stays on screen while the person is typing.
QWidget* lines(
    KeptFields& kept, const QString& label, const QStringList& value, std::function<void(QStringList)> changed)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(widgets::makeLabel(label, theme::TextStyle::labelMedium));
    auto* edit = kept.take<QPlainTextEdit>(u"lines-"_s + label, [&] {
        auto* made = new LinesEdit(2, 6);
        made->setPlainText(value.join(u'\n'));
        return made;
    });
    QObject::disconnect(edit, &QPlainTextEdit::textChanged, nullptr, nullptr);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
        [edit, changed = std::move(changed)] { changed(domain::templates::linesOf(edit->toPlainText())); });
    column->addWidget(edit);
    return box;
}

// A `current` that is not among `codes`, or differs only in letter case, leaves the swatches
// without the thick ring; nothing is reported until a click.
QWidget* swatches(
    const QStringList& codes, const QString& current, std::function<void(QString)> changed, const QString& base)
{
    auto* box = new QWidget;
    auto* wrap = new widgets::WrapLayout(box, 8, 8);
    for (const QString& code : codes) {
        auto* swatch = new Swatch(code, code == current);
        swatch->setObjectName(base + u"-"_s + (code.isEmpty() ? u"none"_s : code));
        QObject::connect(swatch, &QToolButton::clicked, swatch, [changed, code] { changed(code); });
        wrap->addWidget(swatch);
    }
    return box;
}

// The handlers share one copy of the spec, which lives as long as they do. Nothing here changes
// `chosen`: a tick or a drop works out a new list from it and reports that, and the rows change
// when the caller builds them again.
QWidget* orderedChecklist(const QString& hintText, ChecklistSpec spec)
{
    auto* box = new QWidget;
    box->setObjectName(u"ordered-checklist"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(hint(hintText));
    const auto shared = std::make_shared<ChecklistSpec>(std::move(spec));
    const auto chosenVector = [shared] { return std::vector<int>(shared->chosen.begin(), shared->chosen.end()); };
    for (int position = 0; position < shared->chosen.size(); ++position) {
        const int item = shared->chosen[position];
        auto* row = new ChecklistRow(position, [shared, chosenVector](int from, int to) {
            // With {3, 1, 4} chosen, dropping the first row on the lower half of the last gives
            // from 0 and to 2, which asks for {1, 4, 3}.
            const std::vector<int> next = domain::templates::reordered(chosenVector(), from, to);
            shared->changed(QList<int>(next.begin(), next.end()));
        });
        row->setObjectName(u"check-row-"_s + QString::number(item));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto* tick = new QCheckBox(shared->name(item));
        tick->setObjectName(u"check-"_s + QString::number(item));
        tick->setChecked(true);
        // A locked item cannot be unticked, but its handle still works, so it can be moved.
        tick->setEnabled(!shared->locked.contains(item));
        QObject::connect(tick, &QCheckBox::toggled, tick, [shared, chosenVector, item](bool on) {
            const std::vector<int> next = domain::templates::ticked(chosenVector(), item, on);
            shared->changed(QList<int>(next.begin(), next.end()));
        });
        line->addWidget(tick, 1);
        auto* handle = new QLabel;
        handle->setObjectName(u"check-handle-"_s + QString::number(item));
        handle->setPixmap(theme::Icon::pixmap(u"drag_handle"_s, 20, themeColor(ColorRole::onSurfaceVariant)));
        handle->setCursor(Qt::OpenHandCursor);
        row->setHandle(handle);
        line->addWidget(handle);
        column->addWidget(row);
    }
    for (const int item : std::as_const(shared->all)) {
        // Chosen items are already shown above. The others get no handle and take no drops, since
        // only chosen items have an order to change.
        if (shared->chosen.contains(item))
            continue;
        auto* tick = new QCheckBox(shared->name(item));
        tick->setObjectName(u"check-"_s + QString::number(item));
        widgets::setTone(tick, widgets::Tone::muted);
        QObject::connect(tick, &QCheckBox::toggled, tick, [shared, chosenVector, item](bool on) {
            const std::vector<int> next = domain::templates::ticked(chosenVector(), item, on);
            shared->changed(QList<int>(next.begin(), next.end()));
        });
        column->addWidget(tick);
    }
    return box;
}

} // namespace controls

} // namespace quillora::template_design
