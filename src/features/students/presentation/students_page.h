#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace quillora::students {

// The page of the students section: without an active school, "No active school"; otherwise the students list,
// StudentsWide on a wide window and StudentsMobile on a narrow or short one, rebuilt when the school or the
// roles change. `push` opens the pupil pages inside the section.
class StudentsPage : public QWidget {
    Q_OBJECT
public:
    using Push = std::function<void(std::unique_ptr<QWidget>)>;

    explicit StudentsPage(Push push = {}, QWidget* parent = nullptr);
    ~StudentsPage() override;

    // The list shown now (the adaptive screen), or none without a school.
    QWidget* content() const { return m_content; }

private:
    void render();

    Push m_push;
    std::optional<QString> m_schoolId;
    QStringList m_roles;
    bool m_started = false;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
};

// Puts the students list into the home shell as the page of the students section.
void registerStudentsPages();

} // namespace quillora::students
