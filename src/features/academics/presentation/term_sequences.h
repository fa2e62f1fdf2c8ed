#pragma once

#include "data/repositories/sequence_repository.h"
#include "features/academics/data/sequence_levels.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillora::academics {

// The assessment sequences of one term, live: a card per sequence with its dates line and weight, and for the
// school's leadership the controls to add, edit and delete sequences and set their mark-entry windows per
// level or per class. A sequence that marks count in is not deleted: the deletion guard's reason is shown.
class TermSequences : public QWidget {
    Q_OBJECT
public:
    TermSequences(QString schoolId, QString academicYearId, QString termId, bool mayManage, QWidget* parent = nullptr);

    // Shows or takes away the controls, for a change of the user's roles.
    void setMayManage(bool mayManage);

    // The sequences shown (tests).
    const QList<repositories::SequenceRow>& sequences() const { return m_sequences; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    QWidget* card(const repositories::SequenceRow& sequence);
    QCoro::Task<> loadLevels();
    QCoro::Task<> edit(std::optional<repositories::SequenceRow> sequence);
    QCoro::Task<> remove(repositories::SequenceRow sequence);
    QCoro::Task<> dates(repositories::SequenceRow sequence);
    QCoro::Task<> window(QWidget* context, repositories::SequenceRow sequence, QString levelId, QString title,
        std::optional<QString> subClassId);
    void run(QCoro::Task<> task);

    QString m_schoolId;
    QString m_yearId;
    QString m_termId;
    bool m_mayManage;
    QList<repositories::SequenceRow> m_sequences;
    QList<SequenceLevel> m_levels;
    QLabel* m_title;
    QHBoxLayout* m_header;
    QPushButton* m_add = nullptr;
    QLabel* m_none;
    QVBoxLayout* m_cards;
};

// A date as the sequence windows show it, in the interface locale's medium form ("Sep 2, 2025").
QString sequenceDateText(const QDate& date);

} // namespace quillora::academics
