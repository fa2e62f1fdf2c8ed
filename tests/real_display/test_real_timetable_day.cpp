// A school day of ten periods in the real program on an X server of its own, driven by X input: the server sets the
// demonstration school's day to ten periods and puts two lessons of a class in periods 9 and 10; the IT officer
// opens the timetable, sees both in the class's week, gives the period-10 lesson another room and adds a lesson to
// an empty cell of period 9 with the mouse and the keyboard; the server holds both.
#include "real_session.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/table_query.h"
#include "core/widgets/timetable_grid.h"
#include "features/home/domain/app_section.h"
#include "features/timetable/presentation/timetable_page.h"
#include "features/timetable/presentation/timetable_page_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;

namespace {

// The first value of `column` in the rows `query` reads, or empty.
QString firstValue(const session::TableQuery& query, const QString& column)
{
    const QJsonArray rows = async::runTask(query.rows());
    return rows.isEmpty() ? QString() : rows.first().toObject().value(column).toVariant().toString();
}

} // namespace

class TestRealTimetableDay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_session.start(), "the server, the reference or the program did not start");
        m_itOfficer = m_session.account(
            u"school_it"_s, {u"principal"_s, u"proprietor"_s, u"vice_principal"_s, u"accountant"_s, u"teacher"_s});
        QVERIFY(!m_itOfficer.email.isEmpty());
    }

    void aTenPeriodDayShowsAndEditsItsLastPeriods()
    {
        QVERIFY(m_session.signInAs(m_itOfficer));
        QVERIFY(m_session.open(home::AppSection::timetable));
        timetable::TimetablePage* page = nullptr;
        QVERIFY(RealSession::within(30s, [&] {
            page = m_session.visible<timetable::TimetablePage>(u"timetablePage"_s);
            return page && page->state().classId();
        }));
        const QString classId = *page->state().classId();

        // The server: a day of ten periods, and the class's lessons of Tuesday periods 9 and 10.
        const auto client = m_session.newClient();
        async::runTask(client->auth().signInWithPassword(m_itOfficer.email, m_itOfficer.password));
        const QString schoolId
            = firstValue(client->from(u"sub_class"_s).select(u"school_id"_s).eq(u"id"_s, classId), u"school_id"_s);
        const QString subjectId
            = firstValue(client->from(u"subject"_s).select(u"id"_s).eq(u"school_id"_s, schoolId).limit(1), u"id"_s);
        QVERIFY(!schoolId.isEmpty() && !subjectId.isEmpty());
        session::TableQuery day
            = client->from(u"school"_s).update(QJsonObject {{u"tt_periods_per_day"_s, 10}}).eq(u"id"_s, schoolId);
        async::runTask(day.execute());
        const auto lesson = [&](const QString& id, int period) {
            return QJsonObject {{u"id"_s, id}, {u"school_id"_s, schoolId}, {u"sub_class_id"_s, classId},
                {u"subject_id"_s, subjectId}, {u"day_of_week"_s, 2}, {u"period"_s, period},
                {u"room"_s, u"B%1"_s.arg(period)}, {u"version"_s, 0}};
        };
        session::TableQuery removing = client->from(u"timetable_slot"_s)
                                           .remove()
                                           .eq(u"sub_class_id"_s, classId)
                                           .gte(u"day_of_week"_s, 2)
                                           .lte(u"day_of_week"_s, 3)
                                           .gte(u"period"_s, 9);
        async::runTask(removing.execute());
        session::TableQuery adding = client->from(u"timetable_slot"_s)
                                         .insert(QJsonArray {lesson(u"7e1d0009-0000-4000-8000-000000000009"_s, 9),
                                             lesson(u"7e1d0010-0000-4000-8000-000000000010"_s, 10)});
        async::runTask(adding.execute());

        // Signed in again, the program reads the school's day and the lessons as it does on any start.
        QVERIFY(m_session.signOut());
        QVERIFY(m_session.signInAs(m_itOfficer));
        QVERIFY(m_session.open(home::AppSection::timetable));
        QVERIFY(RealSession::within(30s, [&] {
            page = m_session.visible<timetable::TimetablePage>(u"timetablePage"_s);
            return page && page->state().classId() == classId;
        }));

        // Both devices show the week with its ten periods and the two lessons.
        widgets::TimetableGrid* grid = nullptr;
        const bool shown = RealSession::within(60s, [&] {
            grid = m_session.visible<widgets::TimetableGrid>(u"timetableGrid"_s);
            return grid && grid->headerTexts().contains(u"P10"_s) && page->state().cells().size() >= 2
                && grid->cellAt(2, 9) && grid->cellAt(2, 10) && grid->cellAt(3, 9);
        });
        QVERIFY2(shown,
            qPrintable(grid ? u"headers: %1; lessons: %2"_s.arg(grid->headerTexts().join(u", "_s))
                                  .arg(page->state().cells().size())
                            : u"no timetable grid"_s));
        m_session.comeToRest(u"the week of ten periods"_s);
        m_session.expectSameScreen(u"01-ten-periods"_s);

        // The period-10 lesson gets another room, typed in the real window.
        QWidget* last = grid->cellAt(2, 10);
        QVERIFY(dragIntoSight(last));
        m_session.comeToRest(u"the scrolled week"_s);
        QVERIFY(editCell(last, u"Lab 10"_s));
        QVERIFY2(RealSession::within(30s,
                     [&] {
                         return firstValue(client->from(u"timetable_slot"_s)
                                               .select(u"room"_s)
                                               .eq(u"sub_class_id"_s, classId)
                                               .eq(u"day_of_week"_s, 2)
                                               .eq(u"period"_s, 10),
                                    u"room"_s)
                             == u"Lab 10"_s;
                     }),
            qPrintable(m_session.app().log().join(u'\n')));

        // The timetable opened again shows the new room on both devices.
        QVERIFY(reopenShowing(classId, 2, 10, u"Lab 10"_s));
        m_session.comeToRest(u"the week with the new room"_s);
        m_session.expectSameScreen(u"03-new-room"_s);

        // A lesson added to Wednesday's empty period 9.
        QVERIFY(RealSession::within(30s, [&] {
            return (grid = m_session.visible<widgets::TimetableGrid>(u"timetableGrid"_s)) && grid->cellAt(3, 9);
        }));
        QWidget* empty = grid->cellAt(3, 9);
        QVERIFY(dragIntoSight(empty));
        m_session.comeToRest(u"the scrolled week"_s);
        QVERIFY(editCell(empty, u"Lab 9"_s));
        QJsonArray added;
        QVERIFY(RealSession::within(30s, [&] {
            const session::TableQuery query = client->from(u"timetable_slot"_s)
                                                  .select(u"day_of_week, period"_s)
                                                  .eq(u"sub_class_id"_s, classId)
                                                  .eq(u"room"_s, u"Lab 9"_s);
            added = async::runTask(query.rows());
            return !added.isEmpty();
        }));
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().toObject().value(u"day_of_week"_s).toInt(), 3);
        QCOMPARE(added.first().toObject().value(u"period"_s).toInt(), 9);
        QVERIFY(RealSession::within(30s, [&] {
            return RealSession::referenceValue(u"SELECT COUNT(*) FROM timetable_slot WHERE sub_class_id = ? AND "
                                               "period >= 9"_s,
                       {classId})
                == u"3"_s;
        }));
        QVERIFY(reopenShowing(classId, 3, 9, u"Lab 9"_s));
        m_session.comeToRest(u"the week with the new lesson"_s);
        m_session.expectSameScreen(u"04-lesson-added"_s);
    }

private:
    // The timetable opened again from the side navigation on both devices, as one does to see what another device
    // saved; true once the reference's week of `classId` shows `room` on `day` in `period`.
    bool reopenShowing(const QString& classId, int day, int period, const QString& room)
    {
        if (!m_session.open(home::AppSection::dashboard) || !m_session.open(home::AppSection::timetable))
            return false;
        return RealSession::within(30s, [&] {
            auto* page = m_session.visible<timetable::TimetablePage>(u"timetablePage"_s);
            if (!page || page->state().classId() != classId)
                return false;
            const QList<widgets::TtCell> cells = page->state().cells();
            return std::any_of(cells.cbegin(), cells.cend(), [&](const widgets::TtCell& cell) {
                return cell.dayOfWeek == day && cell.period == period
                    && cell.thirdLine.value_or(QString()).contains(room);
            });
        });
    }

    // Brings `cell` into the week's sight as a person does: the week's scroll bar dragged by its handle to the end
    // in the real window, the reference's bar moved there too. True once the cell is in sight.
    bool dragIntoSight(QWidget* cell)
    {
        QScrollArea* area = nullptr;
        for (QWidget* up = cell->parentWidget(); up && !area; up = up->parentWidget())
            area = qobject_cast<QScrollArea*>(up);
        if (!area)
            return false;
        QWidget* port = area->viewport();
        const auto inSight = [&] { return port->rect().contains(QRect(cell->mapTo(port, QPoint()), cell->size())); };
        if (inSight())
            return true;
        QScrollBar* bar = area->horizontalScrollBar();
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.upsideDown = bar->invertedAppearance();
        const QRect handle
            = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        const QPoint from = m_session.onScreen(bar, handle.center());
        m_session.display().press(from);
        for (int step = 1; step <= 8; ++step)
            m_session.display().moveTo(from + QPoint(step * (bar->width() - handle.left()) / 8, 0));
        m_session.display().release();
        bar->setValue(bar->maximum());
        return RealSession::within(5s, inSight);
    }

    // Clicks `cell` in the real window, types `room` into the lesson sheet's room and saves it there; the
    // reference's sheet, opened the same way to show where, is cancelled.
    bool editCell(QWidget* cell, const QString& room)
    {
        m_session.clickWindow(cell);
        QTest::mouseClick(cell, Qt::LeftButton);
        QLineEdit* field = nullptr;
        if (!RealSession::within(10s, [&] { return (field = m_session.visible<QLineEdit>(u"lessonRoom"_s)); }))
            return false;
        m_session.comeToRest(u"the lesson sheet"_s);
        m_session.expectSameScreen(u"02-lesson-sheet-"_s + room.right(2).trimmed());
        m_session.clickWindow(field);
        m_session.display().key(u"ctrl+a"_s);
        m_session.display().type(room);
        auto* save = m_session.visible<QPushButton>(u"sheetConfirm"_s);
        auto* cancel = m_session.visible<QPushButton>(u"sheetCancel"_s);
        if (!save || !cancel)
            return false;
        m_session.clickWindow(save);
        cancel->click();
        return RealSession::within(10s, [&] { return !m_session.visible<QLineEdit>(u"lessonRoom"_s); });
    }

    RealSession m_session {u"real-timetable-day"_s};
    testing::DemoAccount m_itOfficer;
};

QTEST_MAIN(TestRealTimetableDay)
#include "test_real_timetable_day.moc"
