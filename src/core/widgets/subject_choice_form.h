#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QVBoxLayout;

namespace quillora::widgets {

// The rules of one subject group: its compulsory and elective subjects and the most electives a pupil may
// choose (none: no limit).
struct SubjectGroupRules {
    QSet<QString> compulsorySubjectIds;
    QSet<QString> electiveSubjectIds;
    std::optional<int> maxElectives;
};

struct SubjectChoiceGroup {
    SubjectGroupRules rules;
    QString id;
    QString name;
};

struct SubjectChoiceSubject {
    QString id;
    QString name;
};

// The choice of a pupil's subject group and electives. It reports every change (the group, or none, and
// a copy of the chosen electives) and keeps the choice itself from its first showing; its owner saves.
class SubjectChoiceForm : public QWidget {
    Q_OBJECT
public:
    using ChangeHandler = std::function<void(const std::optional<QString>& groupId, const QSet<QString>& electives)>;

    struct Fields {
        QList<SubjectChoiceGroup> groups;
        QList<SubjectChoiceSubject> subjects; // the subjects of the pupil's class, in display order
        std::optional<QString> initialGroup;
        QSet<QString> initialElectives;
        ChangeHandler onChange;
    };

    explicit SubjectChoiceForm(Fields fields, QWidget* parent = nullptr);

    std::optional<QString> groupId() const { return m_groupId; }
    QSet<QString> electives() const { return m_electives; }
    // Chooses a group as the group picker does (an empty id: none).
    void chooseGroup(const QString& id);
    // The elective check boxes by subject id.
    QCheckBox* electiveBox(const QString& subjectId) const;

private:
    const SubjectChoiceGroup* group() const;
    void trim();
    void emitChoice();
    void rebuild();
    void refreshBoxes();

    Fields m_fields;
    std::optional<QString> m_groupId;
    QSet<QString> m_electives;
    QWidget* m_picker = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_layout;
};

} // namespace quillora::widgets
