#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace quillora::scholarships {

// The home page of an organisation account: whether the operators approved it, and once they have, its offers
// (scholarships and donations) and the anonymous top results of a participating school.
class OrgProgramsPage : public QWidget {
    Q_OBJECT
public:
    explicit OrgProgramsPage(QWidget* parent = nullptr);

private:
    void showApproved(const QString& organisationId);

    QVBoxLayout* m_column;
    QString m_organisationId;
};

// The new-offer form: kind, reward, title, description, amount and the school it is for (none: every one).
class OfferForm : public QWidget {
    Q_OBJECT
public:
    OfferForm(QString organisationId, QWidget* parent = nullptr);
    void save();

private:
    QString m_organisationId;
    QString m_kind = QStringLiteral("scholarship");
    QString m_reward = QStringLiteral("cash");
    std::optional<QString> m_target;
    QLineEdit* m_title;
    QPlainTextEdit* m_description;
    QLineEdit* m_amount;
    QWidget* m_schoolBox;
};

// The top results of a chosen school, ranked, with no names.
class TopStudentsList : public QWidget {
    Q_OBJECT
public:
    explicit TopStudentsList(QWidget* parent = nullptr);
    void load(const QString& schoolId);

private:
    void showRows();

    std::optional<QString> m_school;
    QJsonArray m_rows;
    bool m_loading = false;
    QVBoxLayout* m_list;
};

} // namespace quillora::scholarships
