#pragma once

#include "features/timetable/presentation/timetable_page_state.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace quillora::timetable {

// The timetable section of the home shell: the week of a class, of a teacher or of the signed-in teacher, as
// the signed-in user's roles allow; for the IT officer also the clash banner, the cell dialog, the add action,
// auto-fill and the way into the timetable engine. The week prints in every scope.
class TimetablePage : public QWidget {
    Q_OBJECT
public:
    // `push` opens a page over this one (the timetable engine); the week reloads when that page goes.
    using Push = std::function<void(std::unique_ptr<QWidget>)>;
    explicit TimetablePage(Push push, QWidget* parent = nullptr);
    // The same page on one class, as a class's page shows its week; `canEdit` is that page's right to change
    // the class.
    struct ShownClass {
        QString schoolId;
        NamedRow shownClass;
        bool canEdit = false;
    };
    TimetablePage(Push push, ShownClass shown, QWidget* parent = nullptr);
    ~TimetablePage() override;

    TimetablePageState& state() { return *m_state; }

    // The page's actions, as its buttons and cells run them.
    void editCell(int day, int period);
    void addLesson();
    void autoFill();
    void printTimetable();
    void openAdmin();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TimetablePage(Push push, std::optional<ShownClass> shown, QWidget* parent);
    void startOnce();
    void render();
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeControls(QWidget* parent);
    QWidget* makeWeek(QWidget* parent);

    Push m_push;
    std::optional<ShownClass> m_shown;
    TimetablePageState* m_state;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    bool m_compact = false;
    bool m_mobile = false;
};

} // namespace quillora::timetable
