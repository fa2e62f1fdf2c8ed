/*
 * Shows one department: a title row, a strip with its head, and three tabs that each turn the rows
 * of a live provider into cards. Name and head come from the fields given at opening and stay
 * fixed, while the lists follow the database. The signed-in person's roles and id are watched into
 * m_roles and m_personId, and each change renders the notes tab again, since its review buttons
 * depend on them. A click on such a button goes through setStatus to the repository, and the new
 * status comes back through the live notes list.
 */
#include "features/departments/presentation/department_detail_page.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/utils/decimal_text.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "features/auth/presentation/current_person.h"
#include "features/departments/data/department_repository.h"
#include "features/departments/presentation/department_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::departments {

namespace {

// A card of a tab: an icon, the main text with an optional line under it, and what stands at its right.
QFrame* rowCard(const QString& icon, const QString& title, const QString& line, QWidget* right, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(u"departmentRowCard"_s);
    card->setProperty("card", true);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(new widgets::IconView(icon, 22, theme::ColorRole::primary, card), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = widgets::makeLabel(title, theme::TextStyle::titleSmall, card);
    name->setObjectName(u"departmentRowTitle"_s);
    texts->addWidget(name);
    // An empty line gets no label at all, so the title is not pushed up by a blank row.
    if (!line.isEmpty()) {
        auto* under = widgets::makeLabel(line, theme::TextStyle::bodySmall, card);
        under->setObjectName(u"departmentRowLine"_s);
        widgets::setTone(under, widgets::Tone::muted);
        texts->addWidget(under);
    }
    row->addLayout(texts, 1);
    // The caller made this widget under another parent; adding it to the card's layout moves it
    // under the card, which then deletes it.
    if (right)
        row->addWidget(right, 0, Qt::AlignVCenter);
    return card;
}

// Label and colour start out as those of a draft, so the draft case only breaks, and a status
// noteStatusOf does not know looks like a draft too. The switch has no default, which lets the
// compiler warn when a NoteStatus value is added without a case.
QLabel* statusChip(const QString& status, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    QString label = texts.deptDetailStatusDraft();
    QColor colour = theme::themeColor(theme::ColorRole::onSurfaceVariant);
    switch (noteStatusOf(status)) {
    case NoteStatus::validated:
        label = texts.deptDetailStatusValidated();
        colour = theme::themeColor(theme::ColorRole::primary);
        break;
    case NoteStatus::rejected:
        label = texts.deptDetailStatusRejected();
        colour = theme::themeColor(theme::ColorRole::error);
        break;
    case NoteStatus::submitted:
        label = texts.deptDetailStatusSubmitted();
        colour = theme::themeColor(theme::ColorRole::warning); // waiting for review
        break;
    case NoteStatus::draft:
        break;
    }
    auto* chip = new QLabel(label, parent);
    chip->setObjectName(u"noteStatusChip"_s);
    // The chip's background is its text colour at 12 percent opacity, an alpha of about 31 out of
    // 255. It has to be written with HexArgb, because a plain name() drops the alpha and would
    // give text and background the same solid colour.
    QColor background = colour;
    background.setAlphaF(0.12);
    chip->setStyleSheet(u"QLabel { color: %1; background: %2; border: none; border-radius: 8px; padding: 2px 8px; "
                        "font-size: 11px; }"_s.arg(colour.name(), background.name(QColor::HexArgb)));
    return chip;
}

} // namespace

// Builds the page from top to bottom and sets up the two watches last, when the notes tab they
// render already exists. The fields are moved into m_fields first, so everything below reads them
// from there.
DepartmentDetailPage::DepartmentDetailPage(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
{
    setObjectName(u"departmentDetailPage"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setObjectName(u"detailBack"_s);
    back->setIcon(theme::Icon::icon(u"arrow_back"_s));
    back->setAutoRaise(true);
    // The button is a child of the page and is still emitting its signal here, so the page is
    // deleted later from the event loop instead of at once.
    connect(back, &QToolButton::clicked, this, [this] { deleteLater(); });
    top->addWidget(back);
    auto* title = widgets::makeLabel(m_fields.name, theme::TextStyle::titleLarge, this);
    title->setObjectName(u"departmentTitle"_s);
    top->addWidget(title, 1);
    column->addLayout(top);

    auto* strip = new QFrame(this);
    strip->setObjectName(u"departmentHeadStrip"_s);
    strip->setAttribute(Qt::WA_StyledBackground);
    // The selector names the strip alone; a rule without one would also give the icon and label
    // inside it this background and rounding.
    strip->setStyleSheet(u"#departmentHeadStrip { background: %1; border-radius: 8px; }"_s.arg(
        theme::themeColor(theme::ColorRole::surfaceContainerHighest).name()));
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 10, 16, 10);
    // Picks both icon and text. A head with an id but no name shows as no head here, yet can still
    // review notes, because mayReview compares headId.
    const bool named = m_fields.headName && !m_fields.headName->isEmpty();
    stripRow->addWidget(new widgets::IconView(
        named ? u"workspace_premium"_s : u"person_off"_s, 20, theme::ColorRole::onSurfaceVariant, strip));
    auto* head = widgets::makeLabel(named ? texts.deptDetailHodNamed(*m_fields.headName) : texts.deptDetailNoHod(),
        theme::TextStyle::bodyMedium, strip);
    head->setObjectName(u"departmentHead"_s);
    stripRow->addWidget(head, 1);
    column->addWidget(strip);

    const QString departmentId = m_fields.departmentId;
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"departmentTabs"_s);

    // The builder runs for a row with the parent the tab hands it. It captures nothing, so subject
    // cards depend on their row alone.
    auto* subjects = new DepartmentTab<DepartmentSubject>(
        departmentSubjectsProvider(departmentId), texts.deptDetailNoSubjects(),
        [](const DepartmentSubject& subject, QWidget* parent) -> QWidget* {
            auto* coefficient = widgets::makeLabel(
                widgets::uiTexts().deptDetailSubjectCoefficient(utils::plainDecimalText(subject.coefficient)),
                theme::TextStyle::labelLarge, parent);
            coefficient->setObjectName(u"departmentSubjectCoefficient"_s);
            return rowCard(u"menu_book"_s, subject.name, {}, coefficient, parent);
        },
        m_tabs);
    subjects->setObjectName(u"departmentSubjectsTab"_s);
    m_tabs->addTab(subjects, theme::Icon::icon(u"menu_book"_s), texts.navSubjects());

    // The key holds the school as well, since employment and staff code belong to a person within
    // one school.
    auto* teachers = new DepartmentTab<DepartmentTeacher>(
        departmentTeachersProvider({departmentId, m_fields.schoolId}), texts.deptDetailNoTeachers(),
        [](const DepartmentTeacher& teacher, QWidget* parent) -> QWidget* {
            const widgets::UiTexts& texts = widgets::uiTexts();
            QLabel* right = nullptr;
            // One label per teacher: a primary member who also teaches here shows only the primary
            // chip. Those in the else branch are listed because they teach an offering of one of
            // the department's subjects.
            if (teacher.primary) {
                right = widgets::makeLabel(
                    &widgets::UiTexts::deptDetailPrimaryMember, theme::TextStyle::labelMedium, parent);
                right->setObjectName(u"departmentPrimaryChip"_s);
                right->setStyleSheet(
                    u"QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 8px; }"_s.arg(
                        theme::themeColor(theme::ColorRole::secondaryContainer).name(),
                        theme::themeColor(theme::ColorRole::onSecondaryContainer).name()));
            } else {
                right
                    = widgets::makeLabel(&widgets::UiTexts::deptDetailTeachesHere, theme::TextStyle::bodySmall, parent);
                right->setObjectName(u"departmentTeachesHere"_s);
                widgets::setTone(right, widgets::Tone::muted);
            }
            // A missing and an empty staff code are treated alike: both give an empty line, which
            // rowCard leaves out.
            const QString code = teacher.code.value_or(QString());
            return rowCard(
                u"person"_s, teacher.name, code.isEmpty() ? QString() : texts.deptDetailStaffCode(code), right, parent);
        },
        m_tabs);
    teachers->setObjectName(u"departmentTeachersTab"_s);
    m_tabs->addTab(teachers, theme::Icon::icon(u"badge"_s), texts.navTeachers());

    // The note builder and the click handlers reach the page through this guarded pointer. It
    // becomes null when the page is destroyed, and they then add no buttons and write nothing.
    const QPointer<DepartmentDetailPage> self(this);
    auto* notes = new DepartmentTab<DepartmentNote>(
        departmentNotesProvider(departmentId), texts.deptDetailNoLessonNotes(),
        [self](const DepartmentNote& note, QWidget* parent) -> QWidget* {
            const widgets::UiTexts& texts = widgets::uiTexts();
            auto* card = new QFrame(parent);
            card->setObjectName(u"departmentNoteCard"_s);
            card->setProperty("card", true);
            card->setProperty("noteId", note.id);
            auto* column = new QVBoxLayout(card);
            column->setContentsMargins(16, 12, 16, 12);
            column->setSpacing(6);
            auto* top = new QHBoxLayout;
            auto* title = widgets::makeLabel(note.title, theme::TextStyle::titleSmall, card);
            title->setObjectName(u"departmentNoteTitle"_s);
            top->addWidget(title, 1);
            top->addWidget(statusChip(note.status, card));
            column->addLayout(top);
            // The author phrase is worded even without an author, and noteDetailLine then drops
            // it. With a subject, an empty class and an author, the line has two parts and one
            // separator; with none of the three it is empty and no label is made.
            const QString line = noteDetailLine(note, texts.deptDetailNoteByAuthor(note.author.value_or(QString())));
            if (!line.isEmpty()) {
                auto* detail = widgets::makeLabel(line, theme::TextStyle::bodySmall, card);
                detail->setObjectName(u"departmentNoteLine"_s);
                widgets::setTone(detail, widgets::Tone::muted);
                column->addWidget(detail);
            }
            // Draft, submitted and rejected notes get both buttons, so a rejected note can still
            // be validated. A validated note gets none, so this page offers no way back from
            // validation.
            if (self && self->mayReview() && noteStatusOf(note.status) != NoteStatus::validated) {
                auto* actions = new QHBoxLayout;
                actions->addStretch(1);
                auto* reject
                    = widgets::makeButton(&widgets::UiTexts::deptDetailReject, widgets::ButtonVariant::text, card);
                reject->setObjectName(u"noteReject"_s);
                // The id is copied because the note is only a reference passed to the builder,
                // while the click comes later. With the card as context, the connection ends when
                // the card is deleted.
                QObject::connect(reject, &QPushButton::clicked, card, [self, id = note.id] {
                    if (self)
                        self->setStatus(id, u"rejected"_s);
                });
                auto* validate
                    = widgets::makeButton(&widgets::UiTexts::deptDetailValidate, widgets::ButtonVariant::filled, card);
                validate->setObjectName(u"noteValidate"_s);
                QObject::connect(validate, &QPushButton::clicked, card, [self, id = note.id] {
                    if (self)
                        self->setStatus(id, u"validated"_s);
                });
                actions->addWidget(reject);
                actions->addWidget(validate);
                column->addLayout(actions);
            }
            return card;
        },
        m_tabs);
    notes->setObjectName(u"departmentNotesTab"_s);
    // Kept as the base type so that the watches below can call render() without knowing the row
    // type.
    m_notes = notes;
    m_tabs->addTab(notes, theme::Icon::icon(u"checklist"_s), texts.navLessonNotes());
    m_tabs->setCurrentIndex(0);
    column->addWidget(m_tabs, 1);

    // Only the notes are rendered again: the subject and teacher cards do not depend on roles.
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        m_roles = roles;
        if (m_notes)
            m_notes->render();
    });
    state::watch(this, auth::currentPersonIdProvider, [this](const state::AsyncValue<std::optional<QString>>& id) {
        // While the id is loading or has failed it counts as unknown. The head test then fails,
        // and only a leadership role still brings up the review buttons.
        m_personId = id.hasValue() ? id.value() : std::nullopt;
        if (m_notes)
            m_notes->render();
    });
}

// Combines the latest watched roles and person with the head id from opening. A head assigned
// while the page is open is not taken into account until it is opened again.
bool DepartmentDetailPage::mayReview() const
{
    return mayReviewNotes(m_roles, m_personId, m_fields.headId);
}

// The status is passed on as the text to store, so it must be one that noteStatusOf knows; other
// texts would read as a draft. The person id is handed over for a rejection too, although the
// repository's contract names no reviewer for it.
void DepartmentDetailPage::setStatus(const QString& noteId, const QString& status)
{
    const std::optional<QString> reviewer = m_personId;
    const auto repository = state::scopeFor(this).read(departmentRepositoryProvider);
    // Started without waiting for the result. No card is changed here; the chip and buttons follow
    // once the notes provider delivers the updated row.
    async::run(repository->setNoteStatus(noteId, status, reviewer), u"department notes"_s);
}

} // namespace quillora::departments
