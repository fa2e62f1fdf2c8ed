#pragma once

#include <QDate>
#include <QFrame>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

class QLabel;

namespace quillora::widgets {
class OneLineLabel;
}

namespace quillora::academics {

// A date as the calendar screens show it, in the locale's medium form with the year ("Mon, Sep 2, 2025",
// "lun. 2 sept. 2025"); "Not set" for none.
QString calendarDateText(const std::optional<QDate>& date, const QLocale& locale = QLocale());

// The read-only date box of the calendar screens: its label, its date ("Not set", muted, while it has none) and a
// calendar icon. A tap while enabled opens the date picker on its date (today when none), from 1 January ten years
// back to 1 January ten years ahead, and hands a chosen day to `onPicked`; the box itself shows what the screen
// gives it with setValue. It never clears a date. With an error it takes the error look, without a text of its own.
class CalendarDateField : public QFrame {
    Q_OBJECT
public:
    CalendarDateField(QString label, std::optional<QDate> value, std::function<void(QDate)> onPicked,
        bool enabled = true, bool hasError = false, QWidget* parent = nullptr);

    std::optional<QDate> value() const { return m_value; }
    void setValue(std::optional<QDate> value);
    void setOnPicked(std::function<void(QDate)> onPicked) { m_onPicked = std::move(onPicked); }
    bool hasError() const { return m_hasError; }
    void setHasError(bool hasError);
    QString labelText() const { return m_label; }
    QString shownText() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void pick();

    QString m_label;
    std::optional<QDate> m_value;
    std::function<void(QDate)> m_onPicked;
    bool m_hasError = false;
    QLabel* m_labelView;
    widgets::OneLineLabel* m_valueView;
};

} // namespace quillora::academics
