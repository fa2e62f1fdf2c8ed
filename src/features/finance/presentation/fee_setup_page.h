#pragma once

#include "features/finance/data/fee_setup_classes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillora::widgets {
class StickyFormActions;
}

namespace quillora::finance {

// The full page on which a school's leaders set one fee for the classes they pick (a whole level, a few classes or
// one class): every class by level with the total of the fees that apply to it; the fee is stored and charged to
// the enrolled pupils of those classes at once. A back press closes it.
class FeeSetupPage : public QWidget {
    Q_OBJECT
public:
    explicit FeeSetupPage(QString schoolId, QWidget* parent = nullptr);

    // The selected class ids, in the order they were picked.
    const QStringList& selection() const { return m_selection; }
    const QList<FeeClassRow>& rows() const { return m_rows; }
    bool loading() const { return m_loading; }
    // The name of the selection: "<level> <class>" for one class, else "<n> classes".
    QString summary(const QStringList& selection) const;
    // Reads the classes again (after each setting).
    QCoro::Task<> load();

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    void toggle(const QString& classId);
    void toggleLevel(const QList<FeeClassRow>& rows);
    QWidget* levelBlock(const QString& level, const QList<FeeClassRow>& rows, QWidget* parent);
    QCoro::Task<> setFee();
    void refreshButtons();

    QString m_schoolId;
    QStringList m_selection;
    QList<FeeClassRow> m_rows;
    bool m_loading = true;
    bool m_mobile = false;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_setButton = nullptr;
    widgets::StickyFormActions* m_sticky = nullptr;
};

} // namespace quillora::finance
