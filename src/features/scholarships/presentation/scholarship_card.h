#pragma once

#include "features/scholarships/domain/scholarship.h"

#include <QFrame>
#include <QLabel>

#include <functional>

namespace quillora::scholarships {

// A small fully rounded label: the text in its colour on a tint of it, drawn again when the theme changes.
class ScholarshipPill : public QLabel {
    Q_OBJECT
public:
    ScholarshipPill(const QString& text, std::function<QColor()> colour, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintColours();

    std::function<QColor()> m_colour;
    bool m_painting = false;
};

// The accent of a basis: purple for merit, teal for automatic, the theme's primary colour otherwise.
QColor basisAccent(const QString& basis);

// One scholarship with all its terms, and at its foot the action the list gives it (none: the card ends there).
class ScholarshipCard : public QFrame {
    Q_OBJECT
public:
    ScholarshipCard(const Scholarship& scholarship, QWidget* action, QWidget* parent = nullptr);

    const Scholarship& scholarship() const { return m_scholarship; }
    // The pills' texts, in order (tests).
    QStringList pillTexts() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintHeader();

    Scholarship m_scholarship;
    QWidget* m_header = nullptr;
    bool m_painting = false;
};

} // namespace quillora::scholarships
