// The template editor driven with the mouse and the keyboard: adding, selecting, moving and nudging blocks,
// undo and redo, the settings panels, saving and publishing through the repository, and the preview.
#include "core/async/error_sink.h"
#include "core/localization/language_providers.h"
#include "core/print/pdf_theme.h"
#include "core/state/provider_scope.h"
#include "core/theme/fonts.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/leave_guard.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/current_person.h"
#include "features/template_design/presentation/editor/editor_canvas.h"
#include "features/template_design/presentation/editor/preview_page.h"
#include "features/template_design/presentation/editor/template_editor_page.h"
#include "l10n/catalogues.h"
#include "quillora_domain/report_template/builtin_templates.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/legibility/shown_text_list.h"
#include "support/local_database_fixture.h"
#include "support/pdf_text.h"
#include "support/screenshots/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::domain::templates;
using quillora::template_design::BlockFrame;
using quillora::template_design::PreviewPage;
using quillora::template_design::TemplateEditorInputs;
using quillora::template_design::TemplateEditorPage;

namespace {

// A template of dividers whose spaces name them.
ReportTemplate dividers(int count)
{
    ReportTemplate layout = BuiltinTemplates::blank();
    for (int i = 0; i < count; ++i)
        layout.blocks.push_back(std::make_shared<const DividerBlock>(DividerSettings {double(i)}));
    return layout;
}

template <typename W = QWidget> W* find(const QWidget* root, const QString& name)
{
    for (W* widget : root->findChildren<W*>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

void click(QWidget* widget, QPoint at = {})
{
    QVERIFY2(widget, "no such widget");
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
    // Let the panels lay out what the click changed, as the event loop does before the next frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The shared sheet shown in a window of its own, if any.
widgets::AppSheet* shownSheet()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* sheet = top->findChild<widgets::AppSheet*>(); sheet && top->isVisible())
            return sheet;
    return nullptr;
}

// The visible label under `root` that reads `text`.
QLabel* labelReading(const QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return label;
    return nullptr;
}

} // namespace

class TestTemplateEditor : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testing::LocalDatabaseFixture> m_db;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    TemplateEditorPage* m_page = nullptr;
    QString m_templateId;
    int m_afterPublish = 0;
    QStringList m_errors;
    l10n::DocumentLanguage m_schoolLanguage = l10n::DocumentLanguage::en;

    TemplateEditorPage* open(ReportTemplate layout, QString name = u"Our cards"_s, int width = 1280)
    {
        const report_templates::TemplateRepository repository;
        m_templateId = async::runTask(repository.create(layout, name, u"s1"_s));
        TemplateEditorInputs inputs {u"s1"_s, m_templateId, std::move(layout), std::move(name), false,
            [this]() -> QCoro::Task<> {
                ++m_afterPublish;
                co_return;
            },
            [] {}, repository};
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, 900);
        m_page = new TemplateEditorPage(std::move(inputs), m_window.get());
        m_page->setGeometry(m_window->rect());
        m_window->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(m_window.get())); }();
        m_page->resize(m_window->size());
        return m_page;
    }

    // The standard template's preview over its editor, `width` wide, once the card has rendered; null when
    // it does not open or render.
    PreviewPage* openPreview(int width)
    {
        open(BuiltinTemplates::byId(u"builtin:standard"_s), u"Our cards"_s, width);
        // The toolbar's button, or its icon alone where the toolbar is narrow.
        QWidget* button = find(m_page, u"editor-preview"_s);
        if (!button)
            button = find(m_page, u"editor-preview-icon"_s);
        if (!button)
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        auto* preview = m_window->findChild<PreviewPage*>();
        if (!preview || !QTest::qWaitFor([preview] { return !preview->pdf().isEmpty(); }, 20000))
            return nullptr;
        testing::settle();
        return preview;
    }

    QWidget* frame(int index) const { return find(m_page, u"canvas-block-"_s + QString::number(index)); }

private Q_SLOTS:
    void initTestCase()
    {
        theme::loadFonts(QStringLiteral(QUILLORA_TEST_ASSETS));
        print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS));
    }
    void init()
    {
        m_db = std::make_unique<testing::LocalDatabaseFixture>();
        m_scope = std::make_unique<state::ProviderScope>(std::vector<state::Override> {
            auth::currentPersonIdProvider.overrideWithValue(
                state::AsyncValue<std::optional<QString>>::data(u"person-1"_s)),
            l10n::schoolDocumentLanguageProvider.overrideWith(
                [this](state::Ref&, const QString&) { return m_schoolLanguage; }),
        });
        m_afterPublish = 0;
        m_errors.clear();
        async::setErrorSink([this](std::exception_ptr error, const QString& context) {
            m_errors.append(context + u": "_s + async::describeException(error));
        });
    }
    void cleanup()
    {
        async::setErrorSink({});
        m_window.reset();
        m_page = nullptr;
        m_scope.reset();
        m_db.reset();
    }

    void aTileAddsAfterTheSelectionAndCtrlZTakesItBack()
    {
        open(dividers(3));
        click(frame(1));
        QCOMPARE(m_page->selected(), 1);
        auto* side = m_page->findChild<QTabWidget*>(u"editor-side-panel"_s);
        QCOMPARE(side->currentIndex(), 1);
        side->setCurrentIndex(0);
        click(find(m_page, u"palette-title"_s));
        QCOMPARE(m_page->currentTemplate().blocks.size(), std::size_t(4));
        QCOMPARE(m_page->currentTemplate().blocks[2]->kind(), BlockKind::title);
        QCOMPARE(m_page->selected(), 2);
        QCOMPARE(m_page->findChild<QTabWidget*>(u"editor-side-panel"_s)->currentIndex(), 1);
        QVERIFY(m_page->dirty());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_page->currentTemplate().blocks.size(), std::size_t(3));
        QVERIFY(m_page->canRedo());
        QVERIFY(m_page->dirty()); // undoing back to the opened template still leaves it unsaved
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(m_page->currentTemplate().blocks.size(), std::size_t(4));
    }

    void anEmptyTemplateTakesItsFirstBlock()
    {
        open(dividers(0));
        QVERIFY(find(m_page, u"drop-zone-0"_s));
        QVERIFY(!find(m_page, u"drop-zone-1"_s));
        click(find(m_page, u"palette-divider"_s));
        QCOMPARE(m_page->currentTemplate().blocks.size(), std::size_t(1));
        QCOMPARE(m_page->selected(), 0);
    }

    void theGapsOpenWhileABlockIsCarriedAndCloseAfterTheDrop()
    {
        open(dividers(2));
        const auto zoneHeight = [this] { return find(m_page, u"drop-zone-1"_s)->height(); };
        const auto blockTop = [this] { return frame(1)->mapTo(m_page, QPoint()).y(); };
        const int closed = zoneHeight();
        const int top = blockTop();
        m_page->setDragging(true);
        QTRY_VERIFY(zoneHeight() > closed);
        QTRY_VERIFY(blockTop() > top);
        // A drop lands while the drag still runs; when it ends the page is as high as before plus the new block.
        m_page->insert(0, newBlock(BlockKind::decision));
        m_page->setDragging(false);
        QTRY_COMPARE(zoneHeight(), closed);
        QTRY_VERIFY(find(m_page, u"drop-zone-3"_s)->height() == closed);
    }

    void theToolStripMovesDuplicatesAndRemoves()
    {
        open(dividers(3));
        click(frame(0));
        QVERIFY(!find<QToolButton>(m_page, u"block-tool-up"_s)->isEnabled());
        click(find(m_page, u"block-tool-down"_s));
        QCOMPARE(m_page->selected(), 1);
        QCOMPARE(m_page->currentTemplate().blocks[1]->as<DividerBlock>()->settings().space, 0.0);
        click(find(m_page, u"block-tool-duplicate"_s));
        QCOMPARE(m_page->currentTemplate().blocks.size(), std::size_t(4));
        QCOMPARE(m_page->selected(), 2);
        QVERIFY(sameBlock(m_page->currentTemplate().blocks[1], m_page->currentTemplate().blocks[2]));
        click(frame(3));
        QVERIFY(!find<QToolButton>(m_page, u"block-tool-down"_s)->isEnabled());
        // Delete removes the selected block, and undo brings it back without a selection past the end.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(m_page->currentTemplate().blocks.size(), std::size_t(3));
        QVERIFY(!m_page->selected());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete); // nothing selected: nothing happens
        QCOMPARE(m_page->currentTemplate().blocks.size(), std::size_t(3));
    }

    void arrowKeysShiftTheSelectedBlock()
    {
        ReportTemplate layout = dividers(2);
        BlockStyle style;
        style.offsetX = 195;
        layout.blocks[1] = layout.blocks[1]->withStyle(style);
        open(layout);
        QWidget* canvas = find(m_page, u"template-canvas"_s);
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier); // nothing selected: not handled
        QVERIFY(!m_page->canUndo());
        click(frame(1));
        QCOMPARE(QApplication::focusWidget(), canvas);
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(m_page->currentTemplate().blocks[1]->style().offsetX, 200.0);
        QTest::keyClick(canvas, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(m_page->currentTemplate().blocks[1]->style().spaceAbove, 0.0);
        QTest::keyClick(canvas, Qt::Key_Down);
        QCOMPARE(m_page->currentTemplate().blocks[1]->style().spaceAbove, 2.0);
        QTest::keyRelease(canvas, Qt::Key_Down);
        QCOMPARE(m_page->currentTemplate().blocks[1]->style().spaceAbove, 2.0);
    }

    void ctrlZInATextFieldStaysInTheField()
    {
        ReportTemplate layout = dividers(1);
        layout.blocks.push_back(newBlock(BlockKind::title));
        open(layout);
        click(frame(1));
        auto* field = find<QLineEdit>(m_page, u"title-en"_s);
        QVERIFY(field);
        field->setFocus();
        QTest::keyClicks(field, u"Hi"_s);
        QCOMPARE(m_page->currentTemplate().blocks[1]->as<TitleBlock>()->settings().text.en, u"Hi"_s);
        // The same field, still focused, after the panel was refreshed by the change.
        QCOMPARE(find<QLineEdit>(m_page, u"title-en"_s), field);
        // The field undoes its own typing (an edit like any other); the template's history does not step back.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(field->text() != u"Hi"_s);
        QCOMPARE(m_page->currentTemplate().blocks[1]->as<TitleBlock>()->settings().text.en, field->text());
        QVERIFY(!m_page->canRedo());
        QCOMPARE(m_page->currentTemplate().blocks.size(), std::size_t(2));
    }

    void aBlockStyleSurvivesSettingsChanges()
    {
        ReportTemplate layout = dividers(0);
        BlockStyle style;
        style.bold = true;
        layout.blocks.push_back(newBlock(BlockKind::signatures)->withStyle(style));
        open(layout);
        click(frame(0));
        click(find(m_page, u"switch-"_s + widgets::uiTexts().tbStamp()));
        const auto* signatures = m_page->currentTemplate().blocks[0]->as<SignaturesBlock>();
        QVERIFY(!signatures->settings().stamp);
        QVERIFY(signatures->style().bold);
        // The style tab, with the reset only while the style is not the default.
        click(find(m_page, u"tab-style"_s));
        click(find(m_page, u"style-reset"_s));
        QVERIFY(m_page->currentTemplate().blocks[0]->style().isDefault());
        QVERIFY(!find(m_page, u"style-reset"_s));
        // The choice holds for the next block selected.
        m_page->select(std::nullopt);
        click(frame(0));
        QVERIFY(find(m_page, u"block-style-settings"_s));
    }

    void rowCellsTakeNewBlocksButNoRows()
    {
        ReportTemplate layout = dividers(1);
        layout.blocks.push_back(std::make_shared<const RowBlock>(RowSettings {{nullptr, newBlock(BlockKind::title)}}));
        open(layout);
        const auto drop = [this](int cell, QMimeData* data) {
            QWidget* target = find(m_page, u"row-cell-1-"_s + QString::number(cell));
            QVERIFY(target);
            const QPoint at = target->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            if (!enter.isAccepted())
                return;
            QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &dropped);
        };
        const auto cells = [this] { return m_page->currentTemplate().blocks[1]->as<RowBlock>()->settings().cells; };
        // A row and a block of the page being moved are refused.
        std::unique_ptr<QMimeData> row(template_design::newBlockData(newBlock(BlockKind::row)));
        drop(0, row.get());
        auto moved = std::make_unique<QMimeData>();
        moved->setData(QString::fromLatin1(template_design::blockIndexMime), "0");
        drop(0, moved.get());
        QVERIFY(!cells()[0]);
        QVERIFY(!m_page->canUndo());
        // A new block fills the empty cell, another replaces a filled one; the row is selected.
        std::unique_ptr<QMimeData> stat(template_design::newBlockData(newBlock(BlockKind::stat)));
        drop(0, stat.get());
        QCOMPARE(cells()[0]->kind(), BlockKind::stat);
        QCOMPARE(m_page->selected(), 1);
        std::unique_ptr<QMimeData> divider(template_design::newBlockData(newBlock(BlockKind::divider)));
        drop(1, divider.get());
        QCOMPARE(cells()[1]->kind(), BlockKind::divider);
        QCOMPARE(m_page->currentTemplate().blocks.size(), std::size_t(2));
    }

    void checklistsTickAtTheEnd()
    {
        ReportTemplate layout = dividers(0);
        layout.blocks.push_back(newBlock(BlockKind::signatures));
        open(layout);
        click(frame(0));
        const auto who = [this] { return m_page->currentTemplate().blocks[0]->as<SignaturesBlock>()->settings().who; };
        const auto tick = [this](Signer signer) {
            QWidget* box = find(m_page, u"check-"_s + QString::number(int(signer)));
            click(box, QPoint(8, box ? box->height() / 2 : 0)); // on the box itself
        };
        tick(Signer::parent);
        QCOMPARE(who(), (std::vector<Signer> {Signer::classMaster, Signer::principal}));
        tick(Signer::parent);
        QCOMPARE(who(), (std::vector<Signer> {Signer::classMaster, Signer::principal, Signer::parent}));

        // The results table's subject cannot be unticked.
        m_page->insert(1, newBlock(BlockKind::resultsTable));
        QVERIFY(!find<QAbstractButton>(m_page, u"check-"_s + QString::number(int(ResultColumn::subject)))->isEnabled());
    }

    void theAccentSwatchMarksOnlyAnExactMatch()
    {
        ReportTemplate layout = dividers(1);
        layout.style.accent = u"#1f4e79"_s;
        open(layout);
        m_page->findChild<QTabWidget*>(u"editor-side-panel"_s)->setCurrentIndex(1);
        auto* first = find<QAbstractButton>(m_page, u"accent-#1F4E79"_s);
        QVERIFY(first);
        QVERIFY(!first->isChecked());
        for (QAbstractButton* swatch : m_page->findChildren<QAbstractButton*>())
            if (swatch->objectName().startsWith(u"accent-"_s))
                QVERIFY(!swatch->isChecked());
        click(first);
        QCOMPARE(m_page->currentTemplate().style.accent, u"#1F4E79"_s);
        QVERIFY(find<QAbstractButton>(m_page, u"accent-#1F4E79"_s)->isChecked());
    }

    void gradeBands()
    {
        ReportTemplate layout = dividers(1);
        open(layout);
        m_page->findChild<QTabWidget*>(u"editor-side-panel"_s)->setCurrentIndex(1);
        auto* min = find<QLineEdit>(m_page, u"band-0-min"_s);
        QVERIFY(min);
        min->setFocus();
        min->selectAll();
        QTest::keyClicks(min, u"150"_s);
        QCOMPARE(m_page->currentTemplate().grades.front().min, 100.0);
        QCOMPARE(find<QLineEdit>(m_page, u"band-0-min"_s)->text(), u"150"_s);

        click(find(m_page, u"band-add"_s));
        QCOMPARE(m_page->currentTemplate().grades.size(), std::size_t(7));
        QCOMPARE(m_page->currentTemplate().grades.back().grade, u"G"_s);
        QCOMPARE(find<QLineEdit>(m_page, u"band-0-min"_s)->text(), u"100"_s); // made afresh
        // A decimal minimum, typed with the comma, shows as the interface writes it; "nan" and "inf" change nothing.
        for (const QString& typed : {u"62,5"_s, u"nan"_s, u"inf"_s}) {
            auto* field = find<QLineEdit>(m_page, u"band-0-min"_s);
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, typed);
            QCOMPARE(m_page->currentTemplate().grades.front().min, 62.5);
        }
        click(find(m_page, u"band-add"_s));
        QCOMPARE(find<QLineEdit>(m_page, u"band-0-min"_s)->text(), u"62.5"_s);
        widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(QLocale::French)));
        click(find(m_page, u"band-add"_s));
        QCOMPARE(find<QLineEdit>(m_page, u"band-0-min"_s)->text(), u"62,5"_s);
        widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(QLocale::English)));

        layout.grades = {GradeBand {0, u"A"_s, {}}};
        cleanup();
        init();
        open(layout);
        m_page->findChild<QTabWidget*>(u"editor-side-panel"_s)->setCurrentIndex(1);
        QVERIFY(!find<QToolButton>(m_page, u"band-0-remove"_s)->isEnabled());
    }

    // Closing the window (as another section or another school would) with unsaved edits asks the question of
    // the back button: "Cancel" keeps the page and its work, "Leave" lets the window go. The question is legible
    // in both languages and themes, wide and narrow.
    void closingTheWindowAsksAsBackDoes_data() { testing::addPageScreenshotRows(); }
    void closingTheWindowAsksAsBackDoes()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::RowTheme theme;
        const testing::ShownLanguage shown(french);
        open(dividers(2), u"Our cards"_s, width);
        widgets::askBeforeClosing(m_window.get());
        QVERIFY(!widgets::holdsUnsavedWork(m_window.get()));
        m_page->add(newBlock(BlockKind::title));
        QVERIFY(widgets::holdsUnsavedWork(m_window.get()));

        m_window->close();
        widgets::AppSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = shownSheet()));
        QVERIFY(labelReading(sheet, widgets::uiTexts().tbDiscard()));
        QVERIFY(widgets::uiTexts().tbDiscard().startsWith(french ? u"Quitter sans enregistrer"_s : u"Leave without"_s));
        QVERIFY(QTest::qWaitForWindowExposed(sheet->window()));
        QUILLORA_VERIFY_LEGIBLE(sheet->window(), u"leaving the template editor"_s);
        click(sheet->window()->findChild<QPushButton*>(u"leave-cancel"_s));
        QTRY_VERIFY(!shownSheet());
        QVERIFY(m_window->isVisible());
        QVERIFY(m_page->dirty());
        QCOMPARE(m_page->currentTemplate().blocks.size(), std::size_t(3));

        m_window->close();
        QTRY_VERIFY((sheet = shownSheet()));
        click(sheet->window()->findChild<QPushButton*>(u"leave-confirm"_s));
        QTRY_VERIFY(!m_window->isVisible());
        // Given up once, the edits ask nothing more.
        QVERIFY(!widgets::holdsUnsavedWork(m_window.get()));
    }

    // A page without changes, and a page just saved, close at once.
    void closingWithoutChangesAsksNothing()
    {
        open(dividers(2));
        widgets::askBeforeClosing(m_window.get());
        m_window->close();
        QVERIFY(!m_window->isVisible());
        QVERIFY(!shownSheet());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_page->add(newBlock(BlockKind::title));
        click(find(m_page, u"editor-save"_s));
        QTRY_VERIFY(!m_page->dirty());
        m_window->close();
        QVERIFY(!m_window->isVisible());
        QVERIFY(!shownSheet());
    }

    // The selected block's tool strip shows whole, also on a block thinner than the strip (a divider without
    // space), and its tools still work.
    void theToolStripShowsWholeOnAThinBlock()
    {
        ReportTemplate layout = BuiltinTemplates::blank();
        layout.blocks = {std::make_shared<const DividerBlock>(DividerSettings {0}),
            std::make_shared<const DividerBlock>(DividerSettings {1})};
        open(layout);
        click(frame(0));
        auto* strip = find(m_page, u"block-toolbar"_s);
        QVERIFY(strip);
        QVERIFY2(strip->height() > frame(0)->height(), "the block is not thinner than its tool strip");
        const QList<QToolButton*> tools = strip->findChildren<QToolButton*>();
        QCOMPARE(tools.size(), 4);
        for (QToolButton* tool : tools)
            QCOMPARE(tool->visibleRegion().boundingRect(), tool->rect());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"template editor, a thin block selected"_s);
        click(find(m_page, u"block-tool-down"_s));
        QCOMPARE(m_page->selected(), 1);
        QCOMPARE(m_page->currentTemplate().blocks[1]->as<DividerBlock>()->settings().space, 0.0);
    }

    // The grade band's labels stand over their fields, in sight once the fields are filled; the sliders' values
    // use the interface's decimal mark.
    void bandLabelsAndSliderValuesInTheInterfaceLanguage_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("textSize");
        QTest::addColumn<QString>("blockTextSize");
        QTest::newRow("en") << false << u"From %"_s << u"Grade"_s << u"Text size: 9.5"_s << u"Text size: 1.2"_s;
        QTest::newRow("fr") << true << u"À partir de %"_s << u"Grade"_s << u"Taille du texte\u00a0: 9,5"_s
                            << u"Taille du texte\u00a0: 1,2"_s;
    }
    void bandLabelsAndSliderValuesInTheInterfaceLanguage()
    {
        QFETCH(bool, french);
        QFETCH(QString, from);
        QFETCH(QString, grade);
        QFETCH(QString, textSize);
        QFETCH(QString, blockTextSize);
        const testing::ShownLanguage shown(french);
        ReportTemplate layout = dividers(1);
        layout.style.fontSize = 9.5;
        BlockStyle style;
        style.textScale = 1.2;
        layout.blocks[0] = layout.blocks[0]->withStyle(style);
        open(layout);
        m_page->findChild<QTabWidget*>(u"editor-side-panel"_s)->setCurrentIndex(1);
        auto* card = find(m_page, u"band-0-6"_s);
        QVERIFY(card);
        auto* minimum = find<QLineEdit>(card, u"band-0-min"_s);
        auto* letter = find<QLineEdit>(card, u"band-0-grade"_s);
        QVERIFY(minimum && letter && !minimum->text().isEmpty() && !letter->text().isEmpty());
        for (QLineEdit* field : {minimum, letter}) {
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, u"7"_s);
        }
        card = find(m_page, u"band-0-6"_s); // made again with the new values
        QVERIFY(card);
        QVERIFY2(labelReading(card, from), qPrintable(from));
        QVERIFY2(labelReading(card, grade), qPrintable(grade));
        QVERIFY2(labelReading(m_page, textSize), qPrintable(textSize));
        QUILLORA_VERIFY_LEGIBLE(find(m_page, u"grade-bands"_s), u"filled grade bands"_s);
        click(frame(0));
        click(find(m_page, u"tab-style"_s));
        QVERIFY2(labelReading(m_page, blockTextSize), qPrintable(blockTextSize));
    }

    void savingAndPublishing()
    {
        open(dividers(2));
        click(find(m_page, u"palette-title"_s));
        click(find(m_page, u"editor-save"_s));
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Draft saved"_s);
        QVERIFY(!m_page->dirty());
        QVERIFY(m_db->value(u"SELECT body FROM report_card_template WHERE id = '"_s + m_templateId + u"'"_s)
                    .contains(u"\"title\""_s));

        click(find(m_page, u"editor-publish"_s));
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Published version 1. Cards now print with it."_s);
        click(find(m_page, u"editor-publish"_s));
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Published version 2. Cards now print with it."_s);
        QCOMPARE(m_afterPublish, 2);
        QCOMPARE(
            m_db->value(u"SELECT published_by FROM report_card_template_version WHERE number = 2"_s), u"person-1"_s);
        QVERIFY(m_errors.isEmpty());
    }

    void aFailingRepositoryKeepsTheWork()
    {
        open(dividers(2));
        click(find(m_page, u"palette-title"_s));
        m_db->execute(u"DROP TABLE report_card_template_version"_s);
        click(find(m_page, u"editor-publish"_s));
        QTRY_VERIFY(!m_page->saving());
        QVERIFY(find(m_page, u"editor-publish"_s)->isEnabled());
        QVERIFY(find(m_page, u"editor-save"_s)->isEnabled());
        QVERIFY(m_page->dirty());
        QCOMPARE(m_page->currentTemplate().blocks.size(), std::size_t(3));
        QCOMPARE(m_errors.size(), 1);
        QVERIFY(m_errors.front().startsWith(u"template publish: "_s));
        QVERIFY(widgets::transientMessageIsError(m_window.get()));
        QVERIFY(!widgets::transientMessageIn(m_window.get()).isEmpty());
        QCOMPARE(m_afterPublish, 0);
    }

    void thePreviewIsInTheSchoolsDocumentLanguage()
    {
        m_schoolLanguage = l10n::DocumentLanguage::fr;
        open(BuiltinTemplates::byId(u"builtin:standard"_s));
        click(find(m_page, u"editor-preview"_s));
        auto* preview = m_window->findChild<PreviewPage*>();
        QVERIFY(preview);
        QCOMPARE(preview->language(), l10n::DocumentLanguage(l10n::DocumentLanguage::fr));
        QTRY_VERIFY_WITH_TIMEOUT(!preview->pdf().isEmpty(), 20000);
        const QStringList pages = testing::pdfPages(preview->pdf());
        QVERIFY(!pages.isEmpty());
        QVERIFY2(testing::pdfShows(pages.front(), u"Moyenne générale"_s), qPrintable(pages.front()));
        click(find(preview, u"preview-close"_s));
        QTRY_VERIFY(!m_window->findChild<PreviewPage*>());
    }

    void legible_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (const bool french : {false, true})
            for (const int width : {1280, 700})
                for (const bool dark : {false, true})
                    QTest::addRow("%s %d %s", french ? "fr" : "en", width, dark ? "dark" : "light")
                        << french << width << dark;
    }
    void legible()
    {
        QFETCH(bool, french);
        QFETCH(int, width);
        QFETCH(bool, dark);
        widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(french ? QLocale::French : QLocale::English)));
        theme::applyTheme(dark ? theme::ThemeMode::dark : theme::ThemeMode::light);
        ReportTemplate layout = BuiltinTemplates::byId(u"builtin:standard"_s);
        layout.blocks.insert(layout.blocks.begin(),
            std::make_shared<const RowBlock>(RowSettings {{newBlock(BlockKind::title), nullptr}}));
        open(layout, u"Our cards"_s, width);
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"template editor"_s);
        click(frame(1));
        if (width >= 900) {
            QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"template editor, a block selected"_s);
            click(find(m_page, u"tab-style"_s));
            QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"template editor, a block's style"_s);
            click(find(m_page, u"tab-content"_s));
        }
        widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(QLocale::English)));
        theme::applyTheme(theme::ThemeMode::light);
    }

    // The preview with the sample card, legible at both widths, in both languages and both themes.
    void thePreviewIsLegible_data() { testing::addPageScreenshotRows(); }
    void thePreviewIsLegible()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::RowTheme theme;
        const testing::ShownLanguage shown(french);
        PreviewPage* preview = openPreview(width);
        QVERIFY(preview);
        testing::keepScreenshot(testing::grabWidget(m_window.get()), u"template_editor"_s,
            u"preview-"_s + QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"template preview"_s);
        // The back buttons' tooltips are the language's too.
        const QString back = french ? u"Retour"_s : u"Back"_s;
        QCOMPARE(find(preview, u"preview-close"_s)->toolTip(), back);
        QCOMPARE(find(m_page, u"editor-back"_s)->toolTip(), back);
    }

    // The preview opened in the other language, then switched to the row's, shows the texts of the preview
    // opened in the row's language, and stays legible.
    void thePreviewFollowsALanguageSwitch_data() { testing::addPageScreenshotRows(); }
    void thePreviewFollowsALanguageSwitch()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::RowTheme theme;
        const testing::ShownLanguage before(!french);
        PreviewPage* switched = openPreview(width);
        QVERIFY(switched);
        const std::unique_ptr<QWidget> first = std::move(m_window);
        const testing::ShownLanguage after(french);
        PreviewPage* built = openPreview(width);
        QVERIFY(built);
        QUILLORA_VERIFY_SAME_TEXTS(switched, built, u"template preview"_s);
        QCOMPARE(find(switched, u"preview-close"_s)->toolTip(), find(built, u"preview-close"_s)->toolTip());
        QUILLORA_VERIFY_LEGIBLE(first.get(), u"template preview after a language switch"_s);
    }

    // The zoom button and its menu speak the interface language, the French shares with their no-break space, and
    // take the other language when it changes while the editor is open.
    void theZoomMenuSpeaksTheInterfaceLanguage_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QStringList>("choices");
        QTest::newRow("en") << false << QStringList {u"Automatic"_s, u"75%"_s, u"100%"_s, u"125%"_s};
        QTest::newRow("fr") << true << QStringList {u"Automatique"_s, u"75\u00a0%"_s, u"100\u00a0%"_s, u"125\u00a0%"_s};
    }
    void theZoomMenuSpeaksTheInterfaceLanguage()
    {
        QFETCH(bool, french);
        QFETCH(QStringList, choices);
        const auto menuTexts = [this] {
            QStringList texts;
            for (const QAction* action : find<QToolButton>(m_page, u"editor-zoom"_s)->menu()->actions())
                texts << action->text();
            return texts;
        };
        std::optional<testing::ShownLanguage> shown(std::in_place, french);
        open(dividers(2));
        auto* zoom = find<QToolButton>(m_page, u"editor-zoom"_s);
        QVERIFY(zoom);
        QCOMPARE(zoom->text(), choices[0]);
        QCOMPARE(menuTexts(), choices);
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"template editor zoom"_s);
        zoom->menu()->actions()[2]->trigger();
        QCOMPARE(zoom->text(), choices[2]);

        shown.reset();
        shown.emplace(!french);
        testing::settle();
        const QStringList other = french
            ? QStringList {u"Automatic"_s, u"75%"_s, u"100%"_s, u"125%"_s}
            : QStringList {u"Automatique"_s, u"75\u00a0%"_s, u"100\u00a0%"_s, u"125\u00a0%"_s};
        QCOMPARE(zoom->text(), other[2]);
        QCOMPARE(menuTexts(), other);
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"template editor zoom after a language switch"_s);
    }

    void theNarrowLayoutHasABottomBar()
    {
        open(dividers(2), u""_s, 700);
        QVERIFY(find(m_page, u"editor-bottom-bar"_s));
        QVERIFY(!find(m_page, u"editor-side-panel"_s));
        QVERIFY(!find(m_page, u"editor-remove-element"_s));
        click(frame(0));
        click(find(m_page, u"editor-remove-element"_s));
        QCOMPARE(m_page->currentTemplate().blocks.size(), std::size_t(1));
    }
};

QTEST_MAIN(TestTemplateEditor)
#include "test_template_editor.moc"
