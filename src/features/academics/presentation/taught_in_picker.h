#pragma once

#include "features/academics/domain/taught_in.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace quillora::academics {

// "Taught in": a card per open level with its chosen classes, and "Add level" while some level is not open.
// Every change hands a new value to `onChanged`; the owner hands it back through setValue.
class TaughtInPicker : public QWidget {
    Q_OBJECT
public:
    TaughtInPicker(QList<ClassRecord> classes, TaughtIn value, std::function<void(const TaughtIn&)> onChanged,
        QWidget* parent = nullptr);

    void setValue(TaughtIn value);
    const TaughtIn& value() const { return m_value; }
    // The error line under the picker (empty: none).
    void setErrorText(const QString& text);

    // What the controls do.
    void addLevel();
    void removeLevel(const QString& levelId);

private:
    void rebuild();
    QWidget* levelCard(const LevelChoice& level, QWidget* parent);

    QList<ClassRecord> m_classes;
    TaughtIn m_value;
    std::function<void(const TaughtIn&)> m_onChanged;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    QString m_error;
};

} // namespace quillora::academics
