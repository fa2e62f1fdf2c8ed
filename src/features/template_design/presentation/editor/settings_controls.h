#pragma once

#include "quillora_domain/report_template/local_text.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

class QVBoxLayout;

namespace quillora::template_design {

// The fields a settings panel keeps across its rebuilds, by name: a rebuild takes back the field of the same
// name with the text being typed (or the slider being dragged) instead of making a new one, so a change that
// rebuilds the panel never interrupts the person at work. Fields a rebuild does not take back are deleted.
class KeptFields {
public:
    // Before a rebuild: every kept field leaves the old content (the one with the keyboard focus is noted).
    void release();
    // After it: the fields it did not take are deleted, the others shown, and the focus given back.
    void prune();
    template <typename W> W* take(const QString& name, const std::function<W*()>& make)
    {
        if (auto it = m_fields.find(name); it != m_fields.end() && it->field) {
            it->used = true;
            if (auto* field = qobject_cast<W*>(it->field.data()))
                return field;
        }
        W* field = make();
        field->setObjectName(name);
        m_fields.insert(name, {field, true});
        return field;
    }

private:
    struct Kept {
        QPointer<QWidget> field;
        bool used = false;
    };
    QHash<QString, Kept> m_fields;
    QPointer<QWidget> m_focused;
};

// Whether a slider of `panel` is being dragged; the panel then rebuilds once it is let go, so the drag goes on.
bool rebuildWhenReleased(QWidget* panel, const std::function<void()>& rebuild);

namespace controls {

using Choices = QList<std::pair<int, QString>>;

// A number as the interface language writes it ("9,5" in French, "9.5" in English), without group separators.
QString numberText(double value, char format, int precision);

// A panel's column of controls, each followed by a gap of 16.
QVBoxLayout* fields(QWidget* panel);
QWidget* caption(const QString& text);
QWidget* heading(const QString& text);
QWidget* hint(const QString& text);
QWidget* divider();
// A dense switch row.
QWidget* switchRow(const QString& label, bool on, std::function<void(bool)> changed, const QString& name = {});
// Choice chips, the current one selected; a tap reports its value, the selected one's too.
QWidget* segmented(const QString& label, int current, const Choices& choices, std::function<void(int)> changed,
    const QString& name = {});
// A caption "label: value" (one decimal when the step is below 1) over a slider of (max - min) / step
// divisions; the thumb sits at the value clamped to the bounds. Kept by `label`.
QWidget* slider(KeptFields& kept, const QString& label, double value, double min, double max, double step,
    std::function<void(double)> changed);
// An English and a French field named base + "-en" / "-fr", kept by those names.
QWidget* localText(KeptFields& kept, const domain::templates::LocalText& text,
    std::function<void(domain::templates::LocalText)> changed, bool multiLine, const QString& captionText,
    const QString& base);
// One field of 2 to 6 lines holding the lines; reports the trimmed non-empty lines.
QWidget* lines(
    KeptFields& kept, const QString& label, const QStringList& value, std::function<void(QStringList)> changed);
// Circular swatches, the one whose code equals `current` exactly ringed in the primary colour; an empty code
// is the "none" swatch. Each is named base + "-" + code (or "none").
QWidget* swatches(
    const QStringList& codes, const QString& current, std::function<void(QString)> changed, const QString& base);

// Chooses and orders the items of a list setting: the chosen items in their order (a tick, the name, a drag
// handle), then the others in catalogue order. Items are ints (enumeration values).
struct ChecklistSpec {
    QList<int> all;
    QList<int> chosen;
    std::function<QString(int)> name;
    std::function<void(QList<int>)> changed;
    QList<int> locked; // ticks that cannot be removed
};
QWidget* orderedChecklist(const QString& hintText, ChecklistSpec spec);

} // namespace controls

} // namespace quillora::template_design
