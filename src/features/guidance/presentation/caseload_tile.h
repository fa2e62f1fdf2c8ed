#pragma once

#include "features/guidance/domain/guidance_records.h"

#include <QFrame>

#include <functional>

namespace quillora::guidance {

// One pupil of a counsellor's caseload: initials, name and class; a click opens the pupil's notes.
class CaseloadTile : public QFrame {
    Q_OBJECT
public:
    CaseloadTile(const CaseStudent& pupil, std::function<void()> open, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_open;
};

} // namespace quillora::guidance
