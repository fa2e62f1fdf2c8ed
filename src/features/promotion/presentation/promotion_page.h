#pragma once

#include "core/state/async_value.h"
#include "features/promotion/domain/promotion_row.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace quillora::state {
class Watch;
}

namespace quillora::promotion {

// The promotion section: the school's promotion overview, a class picker and, for the chosen class, each
// pupil's proposed outcome with their average. Principals and proprietors approve them one by one or all at
// once (after a confirmation); while an approval runs, no other can start.
class PromotionPage : public QWidget {
    Q_OBJECT
public:
    explicit PromotionPage(QWidget* parent = nullptr);
    ~PromotionPage() override;

    std::optional<QString> selectedClassId() const { return m_classId; }
    const QList<PromotionRow>& rows() const { return m_rows; }
    bool loading() const { return m_loading; }
    bool approving() const { return m_approving; }
    // Chooses a class and computes its proposals.
    void chooseClass(const QString& classId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool narrow() const;
    void follow();
    void render();
    void renderPicker();
    void renderRows();
    // Computes the chosen class's proposals; `quietly` keeps the rows shown until the new ones are in (a change
    // of the data underneath) instead of showing the spinner.
    void load(bool quietly = false);
    // Computes again, quietly, once the changes at hand have been applied.
    void reloadSoon();
    void approve(const PromotionRow& row);
    void approveAll();
    // Approves the rows one by one, after asking first when `ask`, and computes the class again.
    void approveRows(QList<PromotionRow> rows, bool ask);
    void setApproving(bool approving);

    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_picker = nullptr;
    QWidget* m_results = nullptr;
    QPushButton* m_approveAll = nullptr;
    state::Watch* m_classesWatch = nullptr;
    QMetaObject::Connection m_changes;

    std::optional<QString> m_schoolId;
    QStringList m_roles;
    state::AsyncValue<QList<PromotionClass>> m_classes;
    std::optional<QString> m_classId;
    QList<PromotionRow> m_rows;
    bool m_loading = false;
    bool m_approving = false;
    bool m_narrow = false;
    bool m_reloadPending = false;
    int m_loadGeneration = 0;
};

} // namespace quillora::promotion
