#pragma once

#include <QString>

#include <optional>

namespace quillora::assessment {

// One column of the mark sheet: a test, or the mark of one sequence.
struct MarkColumn {
    std::optional<int> bestN;
    QString id;
    double max = 20; // 20 when the row has no maximum
    QString name; // "" when NULL
    std::optional<QString> rule; // a sequence rule name, or none
    bool seq = false; // the row's kind is "sequence"
    std::optional<QString> sequenceId;

    friend bool operator==(const MarkColumn&, const MarkColumn&) = default;
};

// One pupil row of the sheet.
struct MarkStudent {
    QString code; // "" when none
    QString id;
    QString name; // first name, a space, last name

    friend bool operator==(const MarkStudent&, const MarkStudent&) = default;
};

// One subject offering of the chosen class.
struct MarkSubject {
    QString id; // the subject's id
    QString name;
    QString offeringId;

    friend bool operator==(const MarkSubject&, const MarkSubject&) = default;
};

// The key of one cell: the student id, "|", the column id.
QString cellKey(const QString& studentId, const QString& columnId);
QString studentOfKey(const QString& key);
QString columnOfKey(const QString& key);

} // namespace quillora::assessment
