#pragma once

#include "features/class_results/domain/results_summary.h"

#include <QWidget>

class QLabel;

namespace quillora::class_results {

// One average to one decimal ("11.9").
QString averageText(double average);

// A heading of the summary: one line of text with space below it.
QLabel* makeResultsHeading(const QString& text, const QString& name, QWidget* parent);

// One pupil of a summary list: the rank (small, muted), the name (one line, cut with an ellipsis), the class
// (small, muted) and the average (bold, right-aligned, in the error colour when `warn`).
class PupilLine : public QWidget {
    Q_OBJECT
public:
    PupilLine(const PupilResult& result, bool warn, QWidget* parent = nullptr);
};

} // namespace quillora::class_results
