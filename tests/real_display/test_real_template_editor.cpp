// The template editor in the real program on an X server of its own, driven by X input: the demonstration
// school's principal opens the school's own template from the report templates section, drags the council's
// decision from the Elements panel onto the page with the mouse, takes it back with Ctrl+Z, drags it again and
// publishes. The class the template is given to then prints its card with the decision. With an edit left unsaved,
// the side navigation and the window's close button ask before the editor goes, and "Cancel" keeps it.
#include "real_session.h"
#include "sheet_on_screen.h"
#include "template_list_journey.h"

#include "core/async/run_task.h"
#include "core/widgets/interface_texts.h"
#include "features/home/presentation/side_nav_tile.h"
#include "features/reportcards/data/class_cards.h"
#include "features/template_design/domain/template_labels.h"
#include "features/template_design/presentation/editor/template_editor_page.h"
#include "features/template_design/presentation/list/template_tile.h"
#include "quillora_domain/report_template/builtin_templates.h"
#include "support/event_loop.h"
#include "support/pdf_text.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;
using template_design::ReportTemplatesPage;
using template_design::TemplateEditorPage;
using template_design::TemplateTile;

namespace {

// The palette's council decision block, as a drop brings it.
domain::templates::BlockPtr decisionPreset()
{
    for (const template_design::TemplateLabels::Group& group : template_design::TemplateLabels::groups()) {
        for (const domain::templates::BlockPtr& preset : group.blocks) {
            if (preset->kind() == domain::templates::BlockKind::decision)
                return preset;
        }
    }
    return {};
}

const QString kDecision = u"Class council decision"_s;

} // namespace

class TestRealTemplateEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_session.startSignedIn(u"principal"_s, m_principal)); }

    void thePrincipalAddsABlockWithTheMouseAndPublishes()
    {

        // The school's own copy of the standard card, given to one class before it is published: the class still
        // prints the standard card.
        m_schoolId = RealSession::referenceValue(u"SELECT school_id FROM sub_class LIMIT 1"_s);
        m_classId = RealSession::referenceValue(
            u"SELECT current_sub_class_id FROM student WHERE current_sub_class_id IS NOT NULL "
            "ORDER BY last_name LIMIT 1"_s);
        QVERIFY(!m_schoolId.isEmpty() && !m_classId.isEmpty());
        const domain::templates::ReportTemplate standard
            = domain::templates::BuiltinTemplates::byId(u"builtin:standard"_s);
        m_templateId = async::runTask(m_repository.create(standard, u"Hill card"_s, m_schoolId));
        async::runTask(
            m_repository.assign(standard.period, m_schoolId, m_classId, m_templateId, u"builtin:standard"_s));
        QVERIFY(!testing::pdfShows(printedCard(), kDecision));

        // "Edit" on the school's tile, in both.
        ReportTemplatesPage* list = testing::openTemplateList(m_session);
        QVERIFY(list);
        // The list makes its tiles again when the copy's rows come back from the server: the tile is taken once
        // it has stood for two seconds.
        TemplateTile* mine = nullptr;
        QElapsedTimer standing;
        QVERIFY(RealSession::within(90s, [&] {
            auto* found = list->findChild<TemplateTile*>(u"mine-"_s + m_templateId);
            if (found != mine) {
                mine = found;
                standing.start();
            }
            return mine && standing.elapsed() > 2000;
        }));
        m_session.scrollIntoSight(mine->primaryButton());
        m_session.expectSameScreen(u"01-list"_s);
        mine = list->findChild<TemplateTile*>(u"mine-"_s + m_templateId);
        QVERIFY(mine);
        m_session.click(mine->primaryButton());
        QVERIFY(RealSession::within(
            20s, [&] { return (m_editor = m_session.visible<TemplateEditorPage>(u"templateEditorPage"_s)); }));
        m_session.expectSameScreen(u"02-editor"_s);

        // The decision dragged from the Elements panel to the top of the page with the mouse.
        dragDecisionToTheTop();
        m_session.expectSameScreen(u"03-dropped"_s);

        // Ctrl+Z takes it back.
        m_session.display().key(u"ctrl+z"_s);
        m_editor->undo();
        m_session.expectSameScreen(u"04-undone"_s);

        // Again, and published from the program.
        dragDecisionToTheTop();
        m_session.expectSameScreen(u"05-dropped-again"_s);
        auto* publish = m_editor->findChild<QPushButton*>(u"editor-publish"_s);
        QVERIFY(publish);
        m_session.clickWindow(publish);
        QVERIFY(RealSession::within(60s, [&] {
            return RealSession::referenceValue(
                       u"SELECT COUNT(*) FROM report_card_template_version WHERE template_id = ?"_s, {m_templateId})
                == u"1"_s;
        }));
    }

    void theClassPrintsItsCardWithTheNewBlock()
    {
        QVERIFY(!m_templateId.isEmpty());
        // The print before the publish is still shared for two minutes: this print computes the class anew.
        reportcards::clearClassCardsCache();
        const QString printed = printedCard();
        QVERIFY2(testing::pdfShows(printed, kDecision), qPrintable(printed));
        // Once: the undone drop left nothing behind.
        QCOMPARE(printed.count(QRegularExpression(u"council\\s+decision"_s)), 1);
    }

    void leavingWithUnsavedEditsAsksFirst()
    {
        QVERIFY(m_editor);
        dragDecisionToTheTop();
        m_session.expectSameScreen(u"06-unsaved"_s);
        QVERIFY(m_editor->dirty());
        const QString question = widgets::uiTexts().tbDiscard();

        // Another section of the side navigation asks instead of leaving; "Cancel" keeps the editor and its edit.
        home::SideNavTile* students = m_session.tile(home::AppSection::students);
        QVERIFY(students);
        m_session.scrollIntoSight(students);
        m_session.click(students);
        QVERIFY(RealSession::within(10s, [] { return testing::referenceSheet() != nullptr; }));
        QVERIFY2(m_session.keysGoTo(question), "the program did not ask before leaving for another section");
        m_session.expectSameScreen(u"07-leave-asked"_s);
        keepTheEditor();
        m_session.expectSameScreen(u"08-kept"_s);

        // The window's close button (the window manager's close request) asks the same.
        testing::XDisplay& display = m_session.display();
        display.requestClose(display.findWindow(u"Quillora"_s));
        m_session.reference()->close();
        QVERIFY(RealSession::within(10s, [] { return testing::referenceSheet() != nullptr; }));
        QVERIFY2(m_session.keysGoTo(question), "the program did not ask before its window closed");
        m_session.expectSameScreen(u"09-close-asked"_s);
        keepTheEditor();
        QVERIFY(m_session.reference()->isVisible());
        QVERIFY(display.findWindow(u"Quillora"_s) != 0);
        m_session.expectSameScreen(u"10-still-open"_s);
    }

private:
    // "Cancel" in the question, in both: the editor stays with its unsaved edit.
    void keepTheEditor()
    {
        testing::clickInSheet(m_session, u"leave-cancel"_s);
        QVERIFY(RealSession::within(10s, [] { return testing::referenceSheet() == nullptr; }));
        QVERIFY(RealSession::within(
            10s, [this] { return m_session.display().shownWindows(widgets::uiTexts().tbDiscard()).isEmpty(); }));
        QCOMPARE(m_session.visible<TemplateEditorPage>(u"templateEditorPage"_s), m_editor);
        QVERIFY(m_editor->dirty());
    }
    // Opens the Elements, presses on the palette's decision tile in the program, moves the pointer by hand onto the
    // drop zone above the first block (where the reference, dragging too, has it) and lets go; the reference gets the
    // same block.
    void dragDecisionToTheTop()
    {
        // A selected block turns the side panel to its settings: back to the Elements first, in both.
        auto* side = m_editor->findChild<QTabWidget*>(u"editor-side-panel"_s);
        QVERIFY(side);
        if (side->currentIndex() != 0) {
            m_session.display().click(m_session.onScreen(side->tabBar(), side->tabBar()->tabRect(0).center()));
            side->setCurrentIndex(0);
            m_session.expectSameScreen(u"elements-again"_s);
        }
        auto* tile = m_editor->findChild<QWidget*>(u"palette-decision"_s);
        QVERIFY(tile);
        m_session.scrollIntoSight(tile);
        testing::XDisplay& display = m_session.display();
        const QPoint from = m_session.onScreen(tile);
        display.press(from);
        for (int step = 1; step <= 4; ++step)
            display.moveTo(from + QPoint(8 * step, 4 * step));
        // While a block is carried the gaps between blocks open a little; the reference opens them too.
        m_editor->setDragging(true);
        testing::settle();
        auto* zone = m_editor->findChild<QWidget*>(u"drop-zone-0"_s);
        QVERIFY(zone);
        const QPoint to = m_session.onScreen(zone);
        const QPoint start = from + QPoint(32, 16);
        for (int step = 1; step <= 12; ++step)
            display.moveTo(start + (to - start) * step / 12);
        display.moveTo(to + QPoint(2, 0));
        display.moveTo(to);
        display.release();
        m_editor->setDragging(false);
        m_editor->insert(0, decisionPreset());
    }
    // The class's first pupil's printed card, as text.
    QString printedCard()
    {
        const QString termId = RealSession::referenceValue(
            u"SELECT id FROM term WHERE school_id = ? ORDER BY sequence LIMIT 1"_s, {m_schoolId});
        const QString pupil = RealSession::referenceValue(
            u"SELECT id FROM student WHERE current_sub_class_id = ? ORDER BY last_name LIMIT 1"_s, {m_classId});
        if (termId.isEmpty() || pupil.isEmpty())
            return {};
        const QByteArray pdf = async::runTask(reportcards::printWithTemplate({}, l10n::DocumentLanguage::en,
            report_templates::ReportPeriod::term, m_schoolId, {pupil}, termId, {.subClassId = m_classId}));
        return testing::pdfPages(pdf).join(u'\n');
    }
    RealSession m_session {u"real-template-editor"_s};
    testing::DemoAccount m_principal;
    report_templates::TemplateRepository m_repository;
    TemplateEditorPage* m_editor = nullptr;
    QString m_schoolId;
    QString m_classId;
    QString m_templateId;
};

QTEST_MAIN(TestRealTemplateEditor)
#include "test_real_template_editor.moc"
