#pragma once

#include "features/school/domain/school_identity.h"
#include "features/school/domain/school_view.h"

#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

namespace quillora::school {

// The editor's ten text fields, filled once from the record it opened with (the school phone falls back to the
// principal's phone), each with the line that shows its validation message.
class SchoolEditForm {
public:
    enum Field { name, shortName, country, region, city, address, phone, email, principalName, principalPhone, count };

    SchoolEditForm(const SchoolView& school, QWidget* owner);

    QLineEdit* field(Field field) const { return m_fields[field]; }
    QLabel* message(Field field) const { return m_messages[field]; }
    // Checks every field and shows the messages: name and phone required, a given e-mail well formed.
    bool validate() const;
    // The details one save sends: the ten texts trimmed.
    KycDetails details(const QString& schoolId) const;

private:
    QList<QLineEdit*> m_fields;
    QList<QLabel*> m_messages;
};

// One section of the editor: its title, picture, optional description, and the fields (or widgets) it holds.
struct SchoolEditSection {
    QString title;
    QString icon;
    QString description;
    QList<QWidget*> items; // a field's box (label, edit, message) or a whole widget
};

// What both layouts are built from.
struct SchoolEditProps {
    SchoolView school;
    SchoolEditForm* form = nullptr;
    std::function<bool()> busy;
    std::function<void()> save;
    std::function<void()> cancel;
};

// The four sections in order: identity (with the badge picker), location, contact, principal.
QList<SchoolEditSection> schoolEditSections(const SchoolEditProps& props, QWidget* parent);
// The header of a section: its picture in the primary colour and title, the description small and muted below.
QWidget* makeSectionHeader(const SchoolEditSection& section, QWidget* parent);

} // namespace quillora::school
