// The report templates section in the real program on an X server of its own, driven by X input: the
// demonstration school's principal customises the standard template from the gallery, and once that copy is
// published, gives it to one class with "Use for classes". That class's printed card then carries the copy; a
// class of another level keeps the standard one.
#include "real_session.h"
#include "sheet_on_screen.h"
#include "template_list_journey.h"

#include "core/async/run_task.h"
#include "core/widgets/app_sheet.h"
#include "features/reportcards/data/class_cards.h"
#include "features/template_design/presentation/list/report_templates_page.h"
#include "features/template_design/presentation/list/template_tile.h"
#include "support/legibility/legibility.h"
#include "support/pdf_text.h"
#include "support/screenshots/screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;
using template_design::ReportTemplatesPage;
using template_design::TemplateTile;

namespace {

const QString kMarker = u"Hill copy of the standard card"_s;

} // namespace

class TestRealReportTemplates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_session.startSignedIn(u"principal"_s, m_principal)); }

    void thePrincipalCustomisesAndAssignsATemplate()
    {
        ReportTemplatesPage* page = testing::openTemplateList(m_session);
        QVERIFY(page);
        expectSameScreen(u"01-gallery"_s);

        // "Customise" on the standard template, in the program: its copy reaches the reference through the server.
        auto* standard = page->findChild<TemplateTile*>(u"builtin-builtin:standard"_s);
        QVERIFY(standard);
        m_session.clickWindow(standard->primaryButton());
        QVERIFY(RealSession::within(60s, [&] {
            m_templateId = RealSession::referenceValue(
                u"SELECT id FROM report_card_template WHERE base_id = 'builtin:standard' AND is_archived = 0"_s);
            return !m_templateId.isEmpty();
        }));
        m_schoolId
            = RealSession::referenceValue(u"SELECT school_id FROM report_card_template WHERE id = ?"_s, {m_templateId});

        // Published as the editor publishes it, with a footer of its own, from the reference's device.
        report_templates::ReportTemplate copy = report_templates::TemplateRepository::decode(
            RealSession::referenceValue(u"SELECT body FROM report_card_template WHERE id = ?"_s, {m_templateId}),
            m_templateId);
        copy.footer = {kMarker, kMarker};
        QCOMPARE(async::runTask(m_repository.publish(m_templateId, u"Standard"_s, std::nullopt, m_schoolId, copy)), 1);

        // Back to the list in both, through the neighbouring section: the copy is published there.
        // The program may log its turn to a section late on a busy machine: the pictures below tell.
        if (!m_session.open(home::AppSection::promotion))
            qInfo("the program did not log the promotion section within 10 s");
        page = testing::openTemplateList(m_session);
        QVERIFY(page);
        TemplateTile* mine = nullptr;
        QVERIFY(RealSession::within(30s, [&] {
            mine = page->findChild<TemplateTile*>(u"mine-"_s + m_templateId);
            auto* badge = mine ? mine->findChild<QLabel*>(u"templateTileBadge"_s) : nullptr;
            return badge && badge->text() == u"Published, version 1"_s;
        }));
        QVERIFY(bringIntoSightInBoth(page, u"mine-"_s + m_templateId));
        expectSameScreen(u"02-published"_s);

        // "Use for classes": chosen classes, the first class, applied in the program. The list may have made its
        // tiles again while the pictures were compared (a sync that arrived late): the tile is found afresh.
        mine = page->findChild<TemplateTile*>(u"mine-"_s + m_templateId);
        QVERIFY(mine);
        m_session.click(mine->secondaryButton());
        QVERIFY(RealSession::within(20s, [&] { return testing::referenceSheet() != nullptr; }));
        // On a busy machine the program opens its dialog well after the reference, or loses the click while its
        // list makes its tiles again (a sync that arrived late): then the tile is clicked once more, in the
        // program alone, and the clicks in the dialog wait for it.
        if (!RealSession::within(20s, [&] { return programShowsTheSheet(); })) {
            qInfo("the program did not show the dialog within 20 s: its tile is clicked again");
            mine = page->findChild<TemplateTile*>(u"mine-"_s + m_templateId);
            QVERIFY(mine);
            m_session.clickWindow(mine->secondaryButton());
            QVERIFY(RealSession::within(20s, [&] { return programShowsTheSheet(); }));
        }
        testing::clickInSheet(m_session, u"use-scope-2"_s);
        QVERIFY(RealSession::within(10s, [&] { return !classChips().isEmpty(); }));
        // The classes run under the fold of the dialog: its content is scrolled to its end in both, and the last
        // class is chosen.
        QVERIFY(scrollSheetToEnd());
        QPushButton* classChip = classChips().last();
        m_classId = classChip->objectName().mid(QStringLiteral("use-class-").size());
        testing::clickInSheet(m_session, classChip->objectName());
        QVERIFY(RealSession::within(10s, [&] {
            auto* chosen = testing::referenceSheet()->window()->findChild<QPushButton*>(u"use-class-"_s + m_classId);
            return chosen && chosen->isChecked();
        }));
        QVERIFY(m_session.sameScreen(u"03-dialog"_s, 30s));
        testing::clickInSheet(m_session, u"use-apply"_s, false);
        testing::referenceSheet()->dismiss();
        QVERIFY(RealSession::within(60s, [&] {
            return RealSession::referenceValue(
                       u"SELECT template_id FROM report_card_template_assignment WHERE sub_class_id = ? "
                       "AND period = 'term'"_s,
                       {m_classId})
                == m_templateId;
        }));
    }

    void thatClassPrintsItsCardWithTheCopy()
    {
        QVERIFY(!m_classId.isEmpty());
        const QString termId = RealSession::referenceValue(
            u"SELECT id FROM term WHERE school_id = ? ORDER BY sequence LIMIT 1"_s, {m_schoolId});
        const QString pupil = RealSession::referenceValue(
            u"SELECT id FROM student WHERE current_sub_class_id = ? ORDER BY last_name LIMIT 1"_s, {m_classId});
        QVERIFY(!termId.isEmpty() && !pupil.isEmpty());
        const QByteArray pdf = async::runTask(reportcards::printWithTemplate({}, l10n::DocumentLanguage::en,
            report_templates::ReportPeriod::term, m_schoolId, {pupil}, termId, {.subClassId = m_classId}));
        QVERIFY(testing::pdfShows(testing::pdfPages(pdf).join(u'\n'), kMarker));
        // A pupil of a class of another level keeps the standard card.
        const QString other = RealSession::referenceValue(
            u"SELECT s.id FROM student s JOIN sub_class c ON c.id = s.current_sub_class_id "
            "WHERE c.level_id <> (SELECT level_id FROM sub_class WHERE id = ?) LIMIT 1"_s,
            {m_classId});
        if (!other.isEmpty()) {
            const QByteArray standard = async::runTask(reportcards::printWithTemplate(
                {}, l10n::DocumentLanguage::en, report_templates::ReportPeriod::term, m_schoolId, {other}, termId));
            QVERIFY(!testing::pdfShows(testing::pdfPages(standard).join(u'\n'), kMarker));
        }
    }

private:
    // Whether the program's dialog is on screen and looks like the reference's.
    bool programShowsTheSheet()
    {
        QWidget* dialog = testing::referenceSheet()->window();
        if (!dialog->windowHandle() || !dialog->windowHandle()->isExposed())
            return false;
        const QImage seen = m_session.display().screenshot().copy(testing::dialogOnScreen(m_session, dialog));
        return RealSession::sameness(seen, testing::grabWidget(dialog)) > 0.97;
    }
    // The dialog's class chips, in order.
    static QList<QPushButton*> classChips()
    {
        QList<QPushButton*> chips;
        for (auto* chip : testing::referenceSheet()->window()->findChildren<QPushButton*>()) {
            if (chip->objectName().startsWith(u"use-class-") && chip->isVisible())
                chips.append(chip);
        }
        return chips;
    }
    // Scrolls the tile's "Use for classes" into sight in the program and the reference until both look alike. A
    // list that made its tiles again after a late sync can leave the two scrolled a few pixels apart, and no
    // further turn brings them together: then both go back to the top of the list and down to the tile again.
    bool bringIntoSightInBoth(QWidget* page, const QString& tileName)
    {
        return RealSession::within(60s, [&] {
            // The list may make its tiles again while the pictures are compared: the tile is held weakly.
            const QPointer<TemplateTile> tile = page->findChild<TemplateTile*>(tileName);
            if (!tile)
                return false;
            m_session.scrollIntoSight(tile->secondaryButton());
            if (RealSession::within(5s, [&] {
                    return RealSession::sameness(m_session.windowPicture(), m_session.referencePicture()) > 0.97;
                }))
                return true;
            if (!tile)
                return false;
            QScrollArea* area = nullptr;
            for (QWidget* up = tile->parentWidget(); up && !area; up = up->parentWidget())
                area = qobject_cast<QScrollArea*>(up);
            for (int turn = 0; area && turn < 40 && m_session.turnWheel(area, 10); ++turn) { }
            return false;
        });
    }
    // Turns the wheel over the program's dialog and moves the reference's to its end, until both look alike.
    bool scrollSheetToEnd()
    {
        QWidget* dialog = testing::referenceSheet()->window();
        auto* scroll = dialog->findChild<QScrollArea*>(u"appSheetScroll"_s);
        if (!scroll)
            return false;
        QImage seen;
        QImage wanted;
        const bool same = RealSession::within(30s, [&] {
            // Found on each turn: on a busy machine the dialog may be placed (or found on screen) only after
            // it first shows.
            const QRect shown = testing::dialogOnScreen(m_session, dialog);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            m_session.display().wheelDown(shown.center());
            seen = m_session.display().screenshot().copy(shown);
            wanted = testing::grabWidget(dialog);
            return RealSession::sameness(seen, wanted) > 0.995;
        });
        if (!same) {
            testing::keepScreenshot(seen, m_session.area(), u"03-dialog-unlike"_s);
            testing::keepScreenshot(wanted, m_session.area(), u"03-dialog-unlike-offscreen"_s);
        }
        return same;
    }
    void expectSameScreen(const QString& name)
    {
        QStringList faults;
        QVERIFY2(m_session.sameScreen(name, 30s, &faults), qPrintable(name));
        QVERIFY2(faults.isEmpty(), qPrintable(testing::legibilityReport(name, faults)));
    }

    RealSession m_session {u"real-report-templates"_s};
    testing::DemoAccount m_principal;
    report_templates::TemplateRepository m_repository;
    QString m_templateId;
    QString m_schoolId;
    QString m_classId;
};

QTEST_MAIN(TestRealReportTemplates)
#include "test_real_report_templates.moc"
