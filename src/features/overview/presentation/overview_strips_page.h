#pragma once

#include <QStringList>
#include <QWidget>

namespace quillora::overview {

// The six strips of one school, one under the other, as the list pages show them (a page for trying them out).
class OverviewStripsPage : public QWidget {
    Q_OBJECT
public:
    OverviewStripsPage(QString schoolId, QStringList roles, QWidget* parent = nullptr);
};

} // namespace quillora::overview
