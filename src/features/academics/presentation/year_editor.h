#pragma once

#include "features/academics/presentation/calendar_props.h"
#include "quillora_domain/calendar/academic_calendar.h"

#include <QDate>
#include <QHash>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillora::widgets {
class AdaptiveTextField;
class Chip;
} // namespace quillora::widgets

namespace quillora::academics {

class CalendarDateField;
class TermSequences;

// The messages shown under a group of fields, one line each in the error colour; hidden when there are none.
class CalendarErrors : public QWidget {
    Q_OBJECT
public:
    explicit CalendarErrors(QWidget* parent = nullptr);
    void setMessages(const QStringList& messages);
    QStringList messages() const { return m_messages; }

private:
    QLabel* m_text;
    QStringList m_messages;
};

// The text of a calendar problem in the interface language.
QString calendarIssueText(domain::CalendarIssue issue);

// One academic year's editor, laid out as a year card (wide: a grid of name, dates and status; phone: stacked):
// the year's name and dates, each term's dates with its current mark or "Make current", the sequences of each
// term, and "Save dates". What the user entered stays while they edit; stored values replace it only when
// nothing is being edited.
class YearEditor : public QWidget {
    Q_OBJECT
public:
    YearEditor(YearRow row, CalendarProps props, bool wide, QWidget* parent = nullptr);

    const QString& yearId() const { return m_row.id; }
    void setRow(const YearRow& row);
    void setProps(const CalendarProps& props);
    bool isDirty() const { return m_dirty; }

private:
    void buildCard();
    void buildTerms();
    void load();
    void loadTerms();
    void refresh();
    void edited();
    QCoro::Task<> save();
    QCoro::Task<> makeCurrent(QString termId);
    QStringList messagesFor(const std::optional<QString>& termId) const;

    struct TermViews {
        QLabel* name = nullptr;
        widgets::Chip* current = nullptr;
        QPushButton* makeCurrent = nullptr;
        CalendarDateField* starts = nullptr;
        CalendarDateField* ends = nullptr;
        CalendarErrors* errors = nullptr;
        TermSequences* sequences = nullptr;
    };

    YearRow m_row;
    CalendarProps m_props;
    bool m_wide;
    std::optional<QDate> m_yearStart;
    std::optional<QDate> m_yearEnd;
    QHash<QString, std::optional<QDate>> m_termStarts;
    QHash<QString, std::optional<QDate>> m_termEnds;
    QList<domain::CalendarProblem> m_problems;
    bool m_saving = false;
    bool m_dirty = false;

    QWidget* m_card = nullptr;
    widgets::AdaptiveTextField* m_label = nullptr;
    widgets::Chip* m_current = nullptr;
    CalendarDateField* m_starts = nullptr;
    CalendarDateField* m_ends = nullptr;
    CalendarErrors* m_errors = nullptr;
    QHash<QString, TermViews> m_terms;
    QList<QWidget*> m_termWidgets; // what buildTerms made, replaced when the year's terms change
    QGridLayout* m_grid = nullptr; // wide: the name, dates and status columns of the year and its terms
    int m_nextGridRow = 2;
    QVBoxLayout* m_termRows = nullptr; // phone: the terms, one after the other
    QPushButton* m_save = nullptr;
};

} // namespace quillora::academics
