#pragma once

#include "features/overview/domain/overview_records.h"
#include "features/overview/presentation/overview_strip_view.h"

#include <QStringList>

namespace quillora::overview {

// The strips that the list pages place at their top, each for one school. Each shows its figures with fixed
// labels and formats, a figure that calls for attention in the warning colour.

class AdmissionsOverviewStrip : public RecordStripView<AdmissionsOverview> {
    Q_OBJECT
public:
    explicit AdmissionsOverviewStrip(QString schoolId, QWidget* parent = nullptr);

protected:
    void build(const AdmissionsOverview& record) override;
};

// Shown only to a viewer who sees every pupil; the fee figures only to one who also sees pupils' finances.
class StudentsOverviewStrip : public RecordStripView<StudentsOverview> {
    Q_OBJECT
public:
    StudentsOverviewStrip(QString schoolId, QStringList roles, QWidget* parent = nullptr);

protected:
    void build(const StudentsOverview& record) override;

private:
    bool m_financials;
};

class StaffOverviewStrip : public RecordStripView<StaffOverview> {
    Q_OBJECT
public:
    explicit StaffOverviewStrip(QString schoolId, QWidget* parent = nullptr);

protected:
    void build(const StaffOverview& record) override;
};

// Hidden until some register mark exists; below the tiles, each class's rate, lowest first.
class AttendanceOverviewStrip : public RecordStripView<AttendanceOverview> {
    Q_OBJECT
public:
    explicit AttendanceOverviewStrip(QString schoolId, QWidget* parent = nullptr);

    struct ClassLine {
        QString className;
        QString rate; // as shown
        int filled = 0; // the bar, 0..1000
        bool warning = false; // the bar in the error colour (below 80 %)
    };
    QList<ClassLine> classLines() const { return m_lines; }

protected:
    void build(const AttendanceOverview& record) override;

private:
    QList<ClassLine> m_lines;
};

class PromotionOverviewStrip : public RecordStripView<PromotionOverview> {
    Q_OBJECT
public:
    explicit PromotionOverviewStrip(QString schoolId, QWidget* parent = nullptr);

protected:
    void build(const PromotionOverview& record) override;
};

class FeesOverviewStrip : public RecordStripView<FeesOverview> {
    Q_OBJECT
public:
    explicit FeesOverviewStrip(QString schoolId, QWidget* parent = nullptr);

protected:
    void build(const FeesOverview& record) override;
};

} // namespace quillora::overview
