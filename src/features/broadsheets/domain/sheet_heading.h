#pragma once

#include <QString>

#include <optional>

namespace quillora::broadsheets {

// What heads a printed results sheet, chosen by the page that prints it.
struct SheetHeading {
    QString title;
    QString subtitle;
    std::optional<QString> classMaster; // a line under the subtitle
    QString averageLabel; // the heading of the average column
    bool showDepartmentAverages = false; // department average columns, and the department section and chart

    friend bool operator==(const SheetHeading&, const SheetHeading&) = default;
};

} // namespace quillora::broadsheets
