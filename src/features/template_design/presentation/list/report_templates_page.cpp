/*
 * Draws a school's report templates as one scrolling column and runs the actions started from its
 * tiles, menus and overview. The constructor lays out the frame, then watches the school's data;
 * the results land in m_overviewData, and the draw methods rebuild their widgets from it. Clicks
 * start coroutines that write through the repository or hand a template to m_open. These actions
 * leave m_overviewData alone, so a change shows on the page when a watch delivers it. A coroutine
 * may outlive the page, so after a wait it uses its own copies or checks a QPointer before
 * touching members.
 */
#include "features/template_design/presentation/list/report_templates_page.h"
#include "features/template_design/presentation/list/layout_reset.h"

#include "core/async/run.h"
#include "core/localization/language_providers.h"
#include "core/state/watch.h"
#include "core/theme/typography.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/pickers.h"
#include "core/widgets/wrap_layout.h"
#include "features/template_design/data/template_scope_repository.h"
#include "features/template_design/domain/assignment_plan.h"
#include "features/template_design/presentation/list/assignment_dialog.h"
#include "features/template_design/presentation/list/template_list_providers.h"
#include "features/template_design/presentation/list/template_period_label.h"
#include "features/template_design/presentation/list/template_sheets.h"
#include "features/template_design/presentation/list/template_tile.h"
#include "quillora_domain/report_template/builtin_templates.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::template_design {

namespace {

using domain::templates::BuiltinTemplates;
using report_templates::ReportPeriod;
using report_templates::ReportTemplate;
using report_templates::SchoolTemplateRow;
using report_templates::TemplateAssignment;

// The key is the layout's whole JSON text plus the language, so two templates with the same text
// share a picture and an edited layout asks for a new one.
ThumbnailKey keyOf(const ReportTemplate& layout, l10n::DocumentLanguage language)
{
    return {QString::fromUtf8(layout.toJsonText()), language};
}

// A value without data reads as an empty list, so whoever uses the result can't tell rows that are
// still loading from a school that has none.
template <typename T> QList<T> listOf(const state::AsyncValue<QList<T>>& value)
{
    return value.hasValue() ? value.value() : QList<T>();
}

// The three steps, each a numbered circle and its text, flowing on one line.
QWidget* stepsCard(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* card = new QFrame(parent);
    card->setProperty("card", true);
    card->setObjectName(u"templateSteps"_s);
    auto* flow = new widgets::WrapLayout(card, 20, 8);
    flow->setContentsMargins(16, 12, 16, 12);
    const QStringList steps {texts.tbStepPick(), texts.tbStepCustomise(), texts.tbStepAssign()};
    for (qsizetype i = 0; i < steps.size(); ++i) {
        auto* step = new QWidget(card);
        auto* row = new QHBoxLayout(step);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* number = widgets::makeLabel(QString::number(i + 1), theme::TextStyle::labelMedium, step);
        number->setObjectName(u"templateStepNumber"_s);
        number->setAlignment(Qt::AlignCenter);
        number->setFixedSize(24, 24);
        // The radius of 12 is half the fixed 24 by 24 size, which turns the square label into a
        // circle; change the two together.
        number->setStyleSheet(u"QLabel { background-color: palette(highlight); color: palette(highlighted-text); "
                              "border-radius: 12px; }"_s);
        row->addWidget(number);
        row->addWidget(widgets::makeLabel(steps[i], theme::TextStyle::bodyMedium, step));
        flow->addWidget(step);
    }
    return card;
}

// A class's own copy becomes its choice once published; everything it needs is held by value here.
QCoro::Task<> assignClassCopy(report_templates::TemplateRepository repository, ReportPeriod period, QString schoolId,
    QString classId, QString templateId)
{
    // Only the class and its template are passed; the built-in base and the level, which change()
    // also hands to assign, are left out.
    auto assigning = repository.assign(period, schoolId, classId, templateId);
    co_await assigning;
}

} // namespace

ReportTemplatesPage::ReportTemplatesPage(
    QString schoolId, OpenTemplateAction open, report_templates::TemplateRepository repository, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
    , m_open(std::move(open))
    , m_repository(repository)
{
    setObjectName(u"reportTemplatesPage"_s);
    // m_scroll is kept because drawSchoolTiles needs the viewport's width to size the empty note.
    m_column = widgets::fillWithPageColumn(this, 1400, &m_scroll);
    // Read once here; the later redraws pass the same value on to the overview.
    m_overviewData.ready = TemplateScopeRepository::isReady();
    // The callbacks below draw into widgets that drawFrame creates, so the frame comes first. It
    // is drawn from lists that are still empty, so the empty note stands in until template rows
    // arrive.
    drawFrame();

    state::watch(
        this, l10n::schoolDocumentLanguageProvider(m_schoolId), [this](const l10n::DocumentLanguage& language) {
            // An unchanged language needs no redraw once the gallery holds tiles; an empty gallery
            // is drawn whatever the language.
            if (language == m_language && m_gallery && m_gallery->layout()->count() > 0)
                return;
            m_language = language;
            // The language is part of each thumbnail key, so both groups of tiles are rebuilt to
            // ask for pictures in the new one.
            drawGallery();
            drawSchoolTiles();
        });
    state::watch(this, schoolTemplatesProvider(m_schoolId), [this](const auto& rows) {
        // Templates appear as tiles and also name the choices in the overview, so both are
        // redrawn. The three watches below redraw the overview alone.
        m_overviewData.templates = listOf(rows);
        drawSchoolTiles();
        drawOverview();
    });
    state::watch(this, templateAssignmentsProvider(m_schoolId), [this](const auto& rows) {
        m_overviewData.assignments = listOf(rows);
        drawOverview();
    });
    state::watch(this, templateLevelsProvider(m_schoolId), [this](const auto& rows) {
        m_overviewData.levels = listOf(rows);
        drawOverview();
    });
    state::watch(this, templateClassesProvider(m_schoolId), [this](const auto& rows) {
        m_overviewData.classes = listOf(rows);
        drawOverview();
    });
}

ReportTemplatesPage::~ReportTemplatesPage() = default;

// The layout goes by the width of the top-level window, not of this widget, so the compact
// breakpoint doesn't shift when the page fills only part of the window.
int ReportTemplatesPage::windowWidth() const
{
    return window() == this && !isVisible() ? width() : window()->width();
}

bool ReportTemplatesPage::isCompact() const
{
    return isCompactWidth(windowWidth());
}

// In a window 400 wide a tile gets (400 - 48) / 2 = 176. Two tiles and the gap of 12 take 364 of
// the 368 left between the margins of 16, so a pair still fits on one line.
double ReportTemplatesPage::tileWidth() const
{
    return tileWidthFor(windowWidth());
}

int ReportTemplatesPage::outerMargin() const
{
    return outerMarginFor(windowWidth());
}

// Tiles are found by parent, which works because drawGallery makes each one a direct child of
// m_gallery; a tile wrapped in another widget would be missed.
QList<TemplateTile*> ReportTemplatesPage::galleryTiles() const
{
    return m_gallery ? m_gallery->findChildren<TemplateTile*>(Qt::FindDirectChildrenOnly) : QList<TemplateTile*>();
}

// The empty note is also a child of m_mine but not a TemplateTile, so a school without templates
// gives an empty list.
QList<TemplateTile*> ReportTemplatesPage::schoolTiles() const
{
    return m_mine ? m_mine->findChildren<TemplateTile*>(Qt::FindDirectChildrenOnly) : QList<TemplateTile*>();
}

// The top margin of 12 adds to the column's spacing of 12, so a section starts 24 below the one
// before it.
QWidget* ReportTemplatesPage::sectionHeader(const QString& icon, const QString& title)
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 12, 0, 0);
    row->setSpacing(8);
    row->addWidget(new widgets::IconView(icon, 22, theme::ColorRole::primary, header));
    row->addWidget(widgets::makeLabel(title, theme::TextStyle::titleMedium, header), 1);
    return header;
}

// Rebuilds the whole page, at construction and again when the interface language changes. The data
// and the chosen period live in m_overviewData and not in the widgets, so they survive and the new
// widgets are filled from them at the end.
void ReportTemplatesPage::drawFrame()
{
    resetLayout(m_column);
    const widgets::UiTexts& texts = widgets::uiTexts();
    const int margin = outerMargin();
    m_column->setContentsMargins(margin, margin, margin, margin);
    m_column->setSpacing(12);
    // resizeEvent compares against this width to decide whether anything must be laid out again.
    m_laidOutWidth = windowWidth();

    m_title = widgets::makeLabel(
        texts.tbTitle(), isCompact() ? theme::TextStyle::titleLarge : theme::TextStyle::headlineSmall, this);
    m_title->setObjectName(u"templatesTitle"_s);
    m_column->addWidget(m_title);
    auto* intro = widgets::makeLabel(&widgets::UiTexts::tbIntro, theme::TextStyle::bodyMedium, this);
    intro->setWordWrap(true);
    widgets::setTone(intro, widgets::Tone::muted);
    m_column->addWidget(intro);
    m_column->addWidget(stepsCard(this));

    m_column->addWidget(sectionHeader(u"auto_awesome"_s, texts.tbStartFrom()));
    m_gallery = new QWidget(this);
    m_gallery->setObjectName(u"templateGallery"_s);
    new widgets::WrapLayout(m_gallery, 12, 12);
    m_gallery->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_gallery);

    m_column->addWidget(sectionHeader(u"folder_special"_s, texts.tbYourTemplates()));
    m_mine = new QWidget(this);
    m_mine->setObjectName(u"schoolTemplates"_s);
    new widgets::WrapLayout(m_mine, 12, 12);
    m_mine->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_mine);
    // The old note belonged to the previous m_mine; drawSchoolTiles sets the pointer again if a
    // note is still needed.
    m_emptyNote = nullptr;

    m_column->addWidget(sectionHeader(u"account_tree"_s, texts.tbWhoUses()));
    OverviewActions actions;
    // The period is stored on the page because change() and classMenu() assign for the period the
    // overview shows.
    actions.setPeriod = [this](ReportPeriod period) {
        m_overviewData.period = period;
        drawOverview();
    };
    actions.change
        = [self = QPointer(this)](std::optional<QString> level, std::optional<QString> subClass, QString title) {
              async::run(
                  [self, level, subClass, title]() -> QCoro::Task<> {
                      // This covers a page that went away before the coroutine started. From its
                      // first wait on, change() uses only its own copies, so it needs no further
                      // check.
                      if (!self)
                          co_return;
                      auto changing = self->change(level, subClass, title);
                      co_await changing;
                  },
                  u"template assignment"_s);
          };
    actions.classMenu
        = [self = QPointer(this)](QString classId, QString name, std::optional<TemplateAssignment> effective) {
              async::run(
                  [self, classId, name, effective]() -> QCoro::Task<> {
                      if (!self)
                          co_return;
                      // Unlike change(), classMenu() goes back to the page's members after
                      // waiting, so it checks for the page again itself.
                      auto choosing = self->classMenu(classId, name, effective);
                      co_await choosing;
                  },
                  u"template assignment"_s);
          };
    m_overview = new AssignmentOverview(std::move(actions), this);
    m_column->addWidget(m_overview);
    m_column->addStretch();

    drawGallery();
    drawSchoolTiles();
    drawOverview();
}

// Throws the tiles away and makes new ones, since width, texts and picture key are set when a tile
// is created. It is called on a language change and on resizes that alter the layout.
void ReportTemplatesPage::drawGallery()
{
    if (!m_gallery)
        return;
    resetLayout(m_gallery->layout());
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QPointer self(this);
    for (const ReportTemplate& builtin : BuiltinTemplates::gallery()) {
        const QString title = texts.tbBuiltinName(builtin.name.en, builtin.name.fr);
        const ThumbnailKey key = keyOf(builtin, m_language);
        TemplateTile::Fields fields;
        fields.identity = u"builtin-"_s + builtin.id;
        fields.width = tileWidth();
        fields.key = key;
        fields.title = title;
        fields.subtitle = periodLabel(texts, builtin.period);
        // The handlers hold the template and title by value, because a click comes long after the
        // loop variables are gone.
        fields.primary = {texts.tbCustomise(), [self, builtin, title] {
                              async::run(
                                  [self, builtin, title]() -> QCoro::Task<> {
                                      if (!self)
                                          co_return;
                                      auto copying = self->customise(builtin, title);
                                      co_await copying;
                                  },
                                  u"template copy"_s);
                          }};
        fields.secondary = {texts.tbUseAsIs(), [self, builtin, title] {
                                async::run(
                                    [self, builtin, title]() -> QCoro::Task<> {
                                        if (!self)
                                            co_return;
                                        // A built-in is assigned directly by its id as the base,
                                        // with no copy made for the school; the template id
                                        // therefore stays empty.
                                        auto assigning = self->useFor(title, builtin.period, std::nullopt, builtin.id);
                                        co_await assigning;
                                    },
                                    u"template assignment"_s);
                            }};
        fields.onTap = [self, title, key] {
            if (self)
                async::run(showLargePreview(self, title, key), u"template preview"_s);
        };
        m_gallery->layout()->addWidget(new TemplateTile(std::move(fields), m_gallery));
    }
}

// Rebuilds the school's tiles from m_overviewData.templates, or shows a note in their place when
// that list is empty. What a tile offers depends on whether its template has been published.
void ReportTemplatesPage::drawSchoolTiles()
{
    if (!m_mine)
        return;
    resetLayout(m_mine->layout());
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_emptyNote = nullptr; // it was in the cleared layout
    if (m_overviewData.templates.isEmpty()) {
        auto* note = new QFrame(m_mine);
        note->setObjectName(u"noTemplatesNote"_s);
        note->setProperty("outlinedBox", true);
        auto* row = new QHBoxLayout(note);
        row->setContentsMargins(16, 12, 16, 12);
        row->addWidget(new widgets::IconView(u"lightbulb"_s, 22, theme::ColorRole::primary, note), 0, Qt::AlignTop);
        auto* text = widgets::makeLabel(&widgets::UiTexts::tbNoTemplates, theme::TextStyle::bodyMedium, note);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        // The wrap layout doesn't stretch its items to the line, so the note is given a width: a
        // viewport of 1000 with margins of 24 makes 952, and it never goes below 200. As the
        // figure is fixed here, resizeEvent has to redraw while the note shows.
        note->setMinimumWidth(qMax(200, m_scroll->viewport()->width() - 2 * outerMargin()));
        m_mine->layout()->addWidget(note);
        m_emptyNote = note;
        return;
    }
    const QPointer self(this);
    // Turns an action on the page into a click handler that starts it as a coroutine, and does
    // nothing if the page is gone by then. The context is kept as a bare pointer, so pass string
    // literals only.
    const auto later = [self](auto action, const char* context) {
        return [self, action, context] {
            async::run(
                [self, action]() -> QCoro::Task<> {
                    if (!self)
                        co_return;
                    auto acting = action(*self);
                    co_await acting;
                },
                QString::fromLatin1(context));
        };
    };
    // The handlers copy the row, so they act on the template as it was drawn; a new delivery from
    // the watch replaces the tiles and their copies together.
    for (const SchoolTemplateRow& row : m_overviewData.templates) {
        const ThumbnailKey key = keyOf(row.template_, m_language);
        TemplateTile::Fields fields;
        fields.identity = u"mine-"_s + row.id;
        fields.width = tileWidth();
        fields.key = key;
        fields.title = row.name;
        fields.subtitle = periodLabel(texts, row.period);
        // Version 0 means never published and is shown as a draft; 3, for example, gives the
        // published badge with that number.
        if (row.publishedVersion != 0)
            fields.badge = TemplateTile::Badge {texts.tbPublishedBadge(row.publishedVersion), true};
        else
            fields.badge = TemplateTile::Badge {texts.tbDraft(), false};
        // Editing opens the row itself rather than a copy, so copied is false and nothing is set
        // to run after publishing.
        fields.primary = {texts.tbEdit(), [self, row] {
                              if (self)
                                  self->m_open({row.id, row.template_, row.name, false, {}});
                          }};
        // Only a published template goes on to the assignment dialog; a draft leads to draftFirst,
        // in line with change(), which leaves drafts out of its choices.
        if (row.publishedVersion != 0)
            fields.secondary = {texts.tbUseFor(),
                later(
                    [row](
                        ReportTemplatesPage& page) { return page.useFor(row.name, row.period, row.id, std::nullopt); },
                    "template assignment")};
        else
            fields.secondary = {texts.tbUseFor(),
                later([row](ReportTemplatesPage& page) { return page.draftFirst(row); }, "template notice")};
        fields.onTap = [self, name = row.name, key] {
            if (self)
                async::run(showLargePreview(self, name, key), u"template preview"_s);
        };
        // Duplicating is customise() on the school's own layout. The suffix is simply added, so
        // "Report" becomes "Report 2" and a duplicate of that becomes "Report 2 2"; names already
        // in use aren't looked up.
        fields.menu = {
            {texts.tbRename(), later([row](ReportTemplatesPage& page) { return page.rename(row); }, "template rename")},
            {texts.tbDuplicate(),
                later([row](ReportTemplatesPage& page) { return page.customise(row.template_, row.name + u" 2"_s); },
                    "template copy")},
            {texts.tbArchive(),
                later([row](ReportTemplatesPage& page) { return page.archive(row); }, "template removal")},
        };
        m_mine->layout()->addWidget(new TemplateTile(std::move(fields), m_mine));
    }
}

void ReportTemplatesPage::drawOverview()
{
    if (m_overview)
        m_overview->setData(m_overviewData);
}

// Rebuilds only when the new width changes what was drawn. From 800 to 900 tiles stay 220 wide and
// the wrap layout moves them by itself; from 500 to 520 they grow from 226 to 236 and must be made
// again.
void ReportTemplatesPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int width = windowWidth();
    if (width == m_laidOutWidth)
        return;
    // Three cases need a rebuild: crossing the breakpoint of 600, any change within compact
    // widths, and the empty note with its computed width.
    const bool relayout
        = isCompactWidth(width) != isCompactWidth(m_laidOutWidth) || isCompactWidth(width) || m_emptyNote;
    // Stored even when nothing is rebuilt, so that going from 700 to 650 to 590 compares 650 with
    // 590 and notices the crossing.
    m_laidOutWidth = width;
    if (!relayout)
        return;
    const int margin = outerMarginFor(width);
    m_column->setContentsMargins(margin, margin, margin, margin);
    theme::setTextStyle(
        m_title, isCompactWidth(width) ? theme::TextStyle::titleLarge : theme::TextStyle::headlineSmall);
    drawGallery();
    drawSchoolTiles();
}

// Many texts are put into the widgets as finished strings, so a new interface language means
// drawing the frame again.
void ReportTemplatesPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        drawFrame();
}

// Saves the copy first and opens the editor only once the new id is known. The parameters are
// taken by value because the coroutine still needs them after waiting.
QCoro::Task<> ReportTemplatesPage::customise(ReportTemplate source, QString name)
{
    const QPointer self(this);
    const auto repository = m_repository;
    auto creating = repository.create(source, name, m_schoolId);
    const QString id = co_await creating;
    // m_open is a member, so it can't be reached once the page is gone; the copy already made
    // stays with the school and simply isn't opened.
    if (!self)
        co_return;
    // Until here the layout carries the id of the template it was copied from; the editor must get
    // it with the id of the new row.
    source.id = id;
    m_open({id, std::move(source), name, true, {}});
}

QCoro::Task<> ReportTemplatesPage::rename(SchoolTemplateRow row)
{
    // Copied before the dialog, because the page may be gone when it is answered. Only locals are
    // used after the wait, which is why there is no check for the page.
    const auto repository = m_repository;
    auto asking = askTemplateName(this, row.name);
    const std::optional<QString> name = co_await asking;
    // Without a name nothing is written and the template keeps the one it has.
    if (!name)
        co_return;
    auto renaming = repository.rename(row.id, *name);
    co_await renaming;
}

QCoro::Task<> ReportTemplatesPage::archive(SchoolTemplateRow row)
{
    const auto repository = m_repository;
    auto asking = confirmRemoval(this, row.name);
    // Anything but a yes ends here, before the repository is touched.
    if (!co_await asking)
        co_return;
    auto archiving = repository.archive(row.id);
    co_await archiving;
}

// Asks whether to open the draft in the editor, and assigns nothing itself.
QCoro::Task<> ReportTemplatesPage::draftFirst(SchoolTemplateRow row)
{
    const QPointer self(this);
    auto asking = askDraftFirst(this, row.name);
    // The page is tested after the wait, since it may close while the question is open and m_open
    // belongs to it.
    if (!co_await asking || !self)
        co_return;
    m_open({row.id, row.template_, row.name, false, {}});
}

// The tiles pass either a template id or a base id and leave the other empty. Levels and classes
// are the ones the page holds when the dialog is opened.
QCoro::Task<> ReportTemplatesPage::useFor(
    QString title, ReportPeriod period, std::optional<QString> templateId, std::optional<QString> baseId)
{
    UseForInputs inputs {std::move(title), period, std::move(templateId), std::move(baseId), m_schoolId,
        m_overviewData.levels, m_overviewData.classes, m_repository};
    // The namespace is needed: inside the class a plain useFor would find this method and not the
    // free function that shows the dialog.
    auto dialog = template_design::useFor(this, std::move(inputs));
    co_await dialog;
}

// Picks a template for a level, for a class, or for the whole school when both ids are empty, and
// stores it for the overview's period.
QCoro::Task<> ReportTemplatesPage::change(std::optional<QString> levelId, std::optional<QString> classId, QString title)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    QList<widgets::PickerOption<QString>> options;
    // The first option has an empty key and stands for no choice of its own: a level or class then
    // follows the wider setting, and the school the default.
    options.append({QString(), levelId || classId ? texts.tbSameAsWider() : texts.tbDefaultStandard(), {}, {}});
    for (const SchoolTemplateRow& row : m_overviewData.templates) {
        // Keys carry their kind, so template 42 becomes "t:42" and a built-in gets "b:" before its
        // id; parsePickedTemplate splits them again. Drafts are left out.
        if (row.publishedVersion >= 1)
            options.append({u"t:"_s + row.id, row.name, {}, {}});
    }
    for (const ReportTemplate& builtin : BuiltinTemplates::gallery())
        options.append({u"b:"_s + builtin.id, texts.tbBuiltinName(builtin.name.en, builtin.name.fr), {}, {}});
    // Taken before the picker opens, so the choice is stored for the period it was made for even
    // if the page changes or closes meanwhile.
    const ReportPeriod period = m_overviewData.period;
    const QString schoolId = m_schoolId;
    const auto repository = m_repository;
    auto picking = widgets::pickOne<QString>(this, std::move(options), std::move(title));
    const std::optional<QString> picked = co_await picking;
    // No value means the picker closed without a choice and nothing is stored. Picking the first
    // option does give a value, the empty key, and goes on to assign.
    if (!picked)
        co_return;
    const PickedTemplate choice = parsePickedTemplate(*picked);
    // The class comes third and the level last. Both are optional strings here, so swapping them
    // would compile and store the choice for the wrong scope.
    auto assigning = repository.assign(period, schoolId, classId, choice.templateId, choice.baseId, levelId);
    co_await assigning;
}

// Offers two ways to change what a class prints: pick another template, or make a copy of the
// current one for this class and edit it. The effective assignment supplies the name shown and the
// layout to copy.
QCoro::Task<> ReportTemplatesPage::classMenu(
    QString classId, QString className, std::optional<TemplateAssignment> effective)
{
    const QString sourceName = choiceName(effective, m_overviewData.templates);
    const auto content = [sourceName](widgets::AppSheet& sheet) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        // This helper runs only while the sheet is being built, so it may capture by reference.
        // The click handler lives on and therefore copies the sheet pointer and value; the sheet
        // is also its context, which ends the connection with it.
        const auto choice = [&](const QString& name, const QString& icon, const QString& label, int value) {
            auto* button = widgets::makeButton(label, widgets::ButtonVariant::text, body);
            button->setObjectName(name);
            widgets::setButtonIcon(button, icon);
            QObject::connect(button, &QPushButton::clicked, &sheet, [sheet = &sheet, value] { sheet->finish(value); });
            column->addWidget(button, 0, Qt::AlignLeft);
        };
        choice(u"class-choose"_s, u"swap_horiz"_s, texts.tbChooseTemplate(), 0);
        choice(u"class-copy"_s, u"content_copy"_s, texts.tbCopyForClass(), 1);
        auto* line = widgets::makeLabel(texts.tbClassCopyLine(sourceName), theme::TextStyle::bodySmall, body);
        line->setWordWrap(true);
        widgets::setTone(line, widgets::Tone::muted);
        line->setContentsMargins(16, 0, 0, 0);
        column->addWidget(line);
        return body;
    };
    const QPointer self(this);
    auto showing = widgets::showAppSheet(this, className, content);
    const std::optional<QVariant> answer = co_await showing;
    if (!answer || !self)
        co_return;
    // 0 is the choose button and 1 the copy button. The level stays empty so that only this class
    // is changed.
    if (answer->toInt() == 0) {
        auto changing = change(std::nullopt, classId, className);
        co_await changing;
        co_return;
    }
    // Starts from the built-in base, set to the period on show. If a school template is in effect
    // and still in the list, its layout replaces this one whole, with its own period; otherwise
    // the built-in remains the source.
    ReportTemplate source = BuiltinTemplates::byId(effective ? effective->baseId.value_or(QString()) : QString());
    source.period = m_overviewData.period;
    if (effective && effective->templateId) {
        for (const SchoolTemplateRow& row : m_overviewData.templates) {
            if (row.id == *effective->templateId)
                source = row.template_;
        }
    }
    // The name joins the source and the class: "Standard" for class "4B" becomes "Standard (4B)".
    const QString name = sourceName + u" ("_s + className + u')';
    const ReportPeriod period = m_overviewData.period;
    const QString schoolId = m_schoolId;
    const auto repository = m_repository;
    auto creating = repository.create(source, name, schoolId);
    const QString id = co_await creating;
    if (!self)
        co_return;
    source.id = id;
    // Not a coroutine itself: assignClassCopy takes its arguments by value into its own frame, so
    // the task it returns keeps working after this closure is destroyed.
    auto afterPublish = [repository, period, schoolId, classId, id] {
        return assignClassCopy(repository, period, schoolId, classId, id);
    };
    // Nothing is assigned yet. The class keeps its present template until afterPublish is run, so
    // an unfinished copy doesn't replace it.
    m_open({id, std::move(source), name, true, std::move(afterPublish)});
}

} // namespace quillora::template_design
