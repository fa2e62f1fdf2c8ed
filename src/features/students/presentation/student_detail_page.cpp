/*
 * Shows one pupil's page and carries out the actions on the record. reload() reads the rows into
 * members and render() builds the content anew from them; the school and role watches also render,
 * while the guardians watch refills the sign-up card alone. applyWidth() sets columns and margins
 * without rebuilding. Actions that go on using the page after a wait hold a QPointer to it and
 * check that first. Those that change the record end in reload(), except a permanent delete, which
 * closes the page.
 */
#include "features/students/presentation/student_detail_page.h"

#include "core/adaptive/screen_shape.h"
#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/session/table_query.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/chip.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/manage_record_card.h"
#include "core/widgets/page_column.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/typed_delete.h"
#include "core/widgets/wrap_layout.h"
#include "data/local/deletion_guard.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"
#include "features/auth/presentation/current_person.h"
#include "features/reset_code/presentation/start_password_reset.h"
#include "features/students/data/student_record_reader.h"
#include "features/students/domain/student_labels.h"
#include "features/students/domain/student_sign_up.h"
#include "features/students/presentation/add_student_page.h"
#include "features/students/presentation/student_cards.h"
#include "features/students/presentation/student_credentials.h"
#include "features/students/presentation/student_pages.h"
#include "features/students/presentation/student_providers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::students {

namespace {

using repositories::optionalText;

constexpr int kTwoColumnsFrom = 900;
constexpr auto kRefusalDuration = 8s;

// A thin bar filled to a share, in the primary or the error colour.
class ShareBar : public QWidget {
public:
    // A share outside 0 to 1 is held at the nearer end, so the fill cannot leave the track: 1.2
    // draws as full.
    ShareBar(double share, bool good, QWidget* parent)
        : QWidget(parent)
        , m_share(std::clamp(share, 0.0, 1.0))
        , m_good(good)
    {
        setObjectName(u"shareBar"_s);
        setFixedHeight(6);
        setProperty("tone", good ? u"primary"_s : u"error"_s);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::themeColor(theme::ColorRole::surfaceContainerHighest));
        painter.drawRoundedRect(rect(), 3, 3);
        painter.setBrush(theme::themeColor(m_good ? theme::ColorRole::primary : theme::ColorRole::error));
        // At 200 pixels wide, a share of 0.7 fills 140.
        painter.drawRoundedRect(QRectF(0, 0, width() * m_share, height()), 3, 3);
    }

private:
    double m_share;
    bool m_good;
};

QLabel* toned(QLabel* label, bool good)
{
    widgets::setTone(label, good ? widgets::Tone::primary : widgets::Tone::error);
    return label;
}

// Text of blanks alone counts as absent.
bool present(const std::optional<QString>& value)
{
    return value && !value->trimmed().isEmpty();
}

// A stored code (a gender, a status) as the reader's language names it; nothing when none is stored.
std::optional<QString> shownCode(const std::optional<QString>& stored,
    QString (*label)(const l10n::AppLocalizations&, const QString&), const l10n::AppLocalizations& texts)
{
    // Returns the stored value itself, so a blank string comes back as a blank string and not as
    // nothing; callers have to test for it.
    if (!present(stored))
        return stored;
    return label(texts, stored->trimmed());
}

QToolButton* titleButton(QWidget* parent, const QString& name, const QString& icon, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(theme::Icon::icon(icon));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// Builds the bar and the two layers of the body, then sets the watches, then starts the read. The
// widgets come first because the watch callbacks use the edit button and render().
StudentDetailPage::StudentDetailPage(QString studentId, QString fullName, QWidget* parent)
    : QWidget(parent)
    , m_studentId(std::move(studentId))
    , m_fullName(std::move(fullName))
{
    setObjectName(u"studentDetailPage"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    QHBoxLayout* bar = pageTopBar(this, &m_title);
    bar->setContentsMargins(16, 12, 16, 8);
    m_title->setText(m_fullName);
    m_printButton = titleButton(this, u"studentPrint"_s, u"print"_s, texts.studentCredentialsSection());
    connect(m_printButton, &QToolButton::clicked, this, [this] { async::run(print(), u"student page"_s); });
    bar->addWidget(m_printButton);
    m_editButton = titleButton(this, u"studentEdit"_s, u"edit"_s, texts.commonEdit());
    connect(m_editButton, &QToolButton::clicked, this, &StudentDetailPage::edit);
    bar->addWidget(m_editButton);
    root->addLayout(bar);

    auto* body = new QWidget(this);
    // Index 0 is the spinner and 1 the content; render() picks by these numbers, so the order of
    // the two addWidget calls matters.
    m_body = new QStackedLayout(body);
    m_spinner = new widgets::ProgressSpinner(32, 3, theme::ColorRole::primary, body);
    auto* spinnerBox = new QWidget(body);
    auto* spinnerColumn = new QVBoxLayout(spinnerBox);
    spinnerColumn->addWidget(m_spinner, 0, Qt::AlignCenter);
    spinnerBox->setObjectName(u"studentLoading"_s);
    m_body->addWidget(spinnerBox);
    m_scrollHost = new QWidget(body);
    m_column = widgets::fillWithPageColumn(m_scrollHost, 1240);
    m_body->addWidget(m_scrollHost);
    root->addWidget(body, 1);

    state::ProviderScope& scope = state::scopeFor(this);
    // Permissions need both the school and the roles, so each of the two watches stores its own
    // part and works out the whole again. While the page is loading just the state is kept, and
    // the render at the end of reload() uses it.
    state::watch(scope, this, auth::activeSchoolIdProvider, [this](const std::optional<QString>& school) {
        m_schoolId = school;
        m_permissions = studentPagePermissions(m_schoolId.has_value(), m_roles);
        m_editButton->setVisible(m_permissions.edit);
        if (!m_loading)
            render();
    });
    state::watch(scope, this, auth::activeRolesProvider, [this](const QStringList& roles) {
        m_roles = roles;
        m_permissions = studentPagePermissions(m_schoolId.has_value(), m_roles);
        m_editButton->setVisible(m_permissions.edit);
        if (!m_loading)
            render();
    });
    // A result without a value empties the list. Rebuilding just the sign-up card leaves the rest
    // of the page as it is.
    state::watch(scope, this, studentGuardiansProvider(m_studentId),
        [this](const state::AsyncValue<QList<GuardianConnection>>& connections) {
            m_connections = connections.hasValue() ? connections.value() : QList<GuardianConnection> {};
            renderSignUp();
        });
    async::run(reload(), u"student page"_s);
}

StudentDetailPage::~StudentDetailPage() = default;

bool StudentDetailPage::twoColumns() const
{
    return m_columns && m_columns->twoColumns();
}

// Reads the record and replaces the page's state with it. Used for the first load and again after
// a change; during a later read the old content stays visible, since m_loading is not set again.
QCoro::Task<> StudentDetailPage::reload()
{
    QPointer self(this);
    // Without the local database there is nothing to read: the page is shown with what it has, at
    // first little more than the name, and loaded() is not emitted.
    if (!local::powerSyncReady) {
        m_loading = false;
        render();
        co_return;
    }
    // A failing statement is not caught: the page keeps what it showed.
    QCoro::Task<StudentRecord> reading = readStudentRecord(m_studentId);
    StudentRecord read = co_await std::move(reading);
    // The page may have been closed during the read; its members must not be touched then.
    if (!self)
        co_return;
    // All parts are replaced together with no wait between them, so a render cannot mix two reads.
    m_studentRow = std::move(read.student);
    m_placementRow = std::move(read.placement);
    m_grades = std::move(read.grades);
    m_attendance = read.attendance;
    m_electives = std::move(read.electives);
    m_loading = false;
    render();
    // Emitted after render(), so a listener finds the new content in place.
    Q_EMIT loaded();
}

std::optional<QString> StudentDetailPage::text(const char* column) const
{
    if (!m_studentRow)
        return std::nullopt;
    return optionalText(m_studentRow->value(QString::fromLatin1(column)));
}

// An unknown status compares unequal, so a pupil without one counts as not removed.
bool StudentDetailPage::removed() const
{
    return text("status") == u"withdrawn"_s;
}

// Inner padding of the cards. It follows isNarrow and not kTwoColumnsFrom, so it can change at
// another width than the columns do.
int StudentDetailPage::padding() const
{
    return adaptive::isNarrow(this) ? 16 : 24;
}

void StudentDetailPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

// Fits the existing content to the width: 899 pixels give one column and margins of 16, 900 give
// two columns and margins of 24. A resize can come before the first render, so it must cope with
// having no columns yet.
void StudentDetailPage::applyWidth()
{
    const bool two = width() >= kTwoColumnsFrom;
    const int margin = two ? 24 : 16;
    m_column->setContentsMargins(margin, margin, margin, margin);
    if (m_columns) {
        m_columns->setTwoColumns(two);
        // The columns stand 24 apart, a single column's cards 16.
        m_columns->layout()->setSpacing(two ? 24 : 16);
    }
    const int inner = padding();
    for (const QPointer<StudentCard>& card : m_cards) {
        if (card)
            card->setPadding(inner);
    }
}

// Builds all cards anew from the members. It reads nothing from the database itself, so it can run
// whenever a member has changed.
void StudentDetailPage::render()
{
    m_body->setCurrentIndex(m_loading ? 0 : 1);
    if (m_loading)
        return;
    // deleteLater and not delete: the old content may hold the button whose click led here.
    if (m_content)
        m_content->deleteLater();
    // Otherwise applyWidth() would go on padding the cards of the old content until they are gone.
    m_cards.clear();
    auto* content = new QWidget(m_scrollHost);
    content->setObjectName(u"studentDetailContent"_s);
    m_content = content;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(makeHero(content));

    StudentCard* profile = makeProfile(content);
    // Left empty here; renderSignUp() fills it below and again whenever the guardians change.
    m_signUpCard = newCard(widgets::uiTexts().studentCredentialsSection(), u"studentSignUpCard"_s, content);
    StudentCard* grades = makeGrades(content);
    StudentCard* attendance = makeAttendance(content);
    CardColumns::Arrangement arrangement;
    arrangement.leftStretch = 5;
    arrangement.rightStretch = 7;
    arrangement.left = {profile, m_signUpCard};
    // Null when the permissions call for no such card, so it joins the lists only after a check.
    QWidget* manage = makeManage(content);
    if (manage)
        arrangement.left.append(manage);
    // The academic health card waits for the early-warning model; until then a pupil has no score.
    if (StudentCard* group = makeSubjectGroup(content)) {
        // The group leads the right column, but comes after grades and attendance when there is
        // one column.
        arrangement.right.append(group);
        arrangement.single = {grades, attendance, group, profile, m_signUpCard};
    } else {
        arrangement.single = {grades, attendance, profile, m_signUpCard};
    }
    arrangement.right.append({grades, attendance});
    if (manage)
        arrangement.single.append(manage);
    // The threshold is 0 because applyWidth() decides by the width of the page: the columns
    // themselves are narrower by the margins, at most 852 on a page of 900.
    m_columns = new CardColumns(arrangement, 24, 16, 0, content);
    column->addWidget(m_columns);
    column->addStretch(1);
    m_column->addWidget(content);
    // The card now exists, so it can be filled; applyWidth() comes after because it needs
    // m_columns and the list of cards.
    renderSignUp();
    applyWidth();
    m_editButton->setVisible(m_permissions.edit);
}

// Replaces the body of the sign-up card with a new block. The guardians can arrive before the
// first render, when there is no card: they stay in m_connections and render() calls this again.
void StudentDetailPage::renderSignUp()
{
    if (!m_signUpCard)
        return;
    QLayoutItem* item = nullptr;
    while ((item = m_signUpCard->body()->takeAt(0))) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    StudentSignUpDetails details;
    details.studentCode = text("student_code");
    details.dateOfBirth = text("date_of_birth");
    details.guardianName = text("guardian_name");
    details.guardianPhone = text("guardian_phone");
    details.guardianEmail = text("guardian_email");
    details.connections = m_connections;
    m_signUpCard->body()->addWidget(new StudentCredentialsBlock(details, m_signUpCard));
}

QWidget* StudentDetailPage::makeHero(QWidget* parent)
{
    auto* hero = newCard(QString(), u"studentHero"_s, parent);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    // A border radius of half the side makes the square label a circle: 28 on a narrow screen
    // gives 56 by 56.
    const int radius = adaptive::isNarrow(this) ? 28 : 40;
    auto* avatar = new QLabel(initialsOf(m_fullName), hero);
    avatar->setObjectName(u"studentInitials"_s);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(2 * radius, 2 * radius);
    avatar->setStyleSheet(u"QLabel { background: %1; color: %2; border-radius: %3px; font-weight: 700; }"_s.arg(
        theme::themeColor(theme::ColorRole::primary).name(), theme::themeColor(theme::ColorRole::onPrimary).name(),
        QString::number(radius)));
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto* side = new QVBoxLayout;
    auto* name = widgets::makeLabel(m_fullName, theme::TextStyle::headlineSmall, hero);
    name->setObjectName(u"studentName"_s);
    name->setWordWrap(true);
    widgets::setBold(name);
    side->addWidget(name);
    auto* chips = new QWidget(hero);
    auto* wrap = new widgets::WrapLayout(chips, 8, 8);
    const auto placement = [this](const char* column) {
        return m_placementRow ? optionalText(m_placementRow->value(QString::fromLatin1(column))) : std::nullopt;
    };
    const widgets::UiTexts& texts = widgets::uiTexts();
    // The chips follow this order, and a missing value leaves its chip out. Gender and status pass
    // through shownCode, so they show the reader's words and not the stored codes.
    for (const std::optional<QString>& value : {placement("class_name"), placement("level_name"), text("student_code"),
             shownCode(text("gender"), studentGenderLabel, texts),
             shownCode(text("status"), studentStatusLabel, texts)}) {
        if (!present(value))
            continue;
        auto* chip = new widgets::Chip({value->trimmed(), {}, {}, {}}, chips);
        chip->setObjectName(u"studentHeroChip"_s);
        wrap->addWidget(chip);
    }
    side->addWidget(chips);
    row->addLayout(side, 1);
    hero->body()->addLayout(row);
    return hero;
}

// Creates a card and enters it in m_cards, which is how applyWidth() finds it; a StudentCard made
// elsewhere would keep its first padding.
StudentCard* StudentDetailPage::newCard(const QString& title, const QString& name, QWidget* parent)
{
    auto* card = new StudentCard(title, padding(), parent);
    card->setObjectName(name);
    m_cards.append(card);
    return card;
}

StudentCard* StudentDetailPage::makeProfile(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* card = newCard(texts.studentDetailProfile(), u"studentProfileCard"_s, parent);
    const bool narrow = adaptive::isNarrow(this);
    const std::pair<QString, const char*> lines[] = {{texts.studentCredentialsStudentCode(), "student_code"},
        {texts.addStudentGender(), "gender"}, {texts.commonStatus(), "status"},
        {texts.addStudentDateOfBirth(), "date_of_birth"}, {texts.studentCredentialsGuardian(), "guardian_name"},
        {texts.studentProfileGuardianPhone(), "guardian_phone"},
        {texts.studentProfileGuardianEmail(), "guardian_email"},
        {texts.studentProfilePreviousClass(), "previous_class"}};
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(narrow ? 2 : 8);
    int at = 0;
    for (const auto& [label, column] : lines) {
        const std::optional<QString> stored = text(column);
        const std::optional<QString> value = qstrcmp(column, "gender") == 0
            ? shownCode(stored, studentGenderLabel, texts)
            : qstrcmp(column, "status") == 0 ? shownCode(stored, studentStatusLabel, texts)
                                             : stored;
        // A fact without a value takes no row, so `at` moves on only for lines that are shown.
        if (!value || value->isEmpty())
            continue;
        auto* name = widgets::makeLabel(label, theme::TextStyle::bodyMedium, card);
        name->setObjectName(u"profileLabel"_s);
        widgets::setTone(name, widgets::Tone::muted);
        auto* shown = widgets::makeLabel(*value, theme::TextStyle::bodyMedium, card);
        shown->setObjectName(u"profileValue"_s);
        shown->setWordWrap(true);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Three facts take rows 0 to 5 here, two for each, and rows 0 to 2 in the wide form.
        if (narrow) {
            grid->addWidget(name, at++, 0);
            grid->addWidget(shown, at++, 0);
        } else {
            name->setFixedWidth(140);
            grid->addWidget(name, at, 0, Qt::AlignTop);
            grid->addWidget(shown, at++, 1);
        }
    }
    if (!narrow)
        grid->setColumnStretch(1, 1);
    card->body()->addLayout(grid);
    return card;
}

StudentCard* StudentDetailPage::makeGrades(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* card = newCard(texts.navGrades(), u"studentGradesCard"_s, parent);
    if (m_grades.isEmpty()) {
        auto* empty = widgets::makeLabel(texts.studentDetailNoMarks(), theme::TextStyle::bodyMedium, card);
        empty->setObjectName(u"gradesEmpty"_s);
        widgets::setTone(empty, widgets::Tone::muted);
        card->body()->addWidget(empty);
        return card;
    }
    for (const SubjectGrade& grade : m_grades) {
        auto* row = new QHBoxLayout;
        auto* subject = widgets::makeLabel(grade.subjectName, theme::TextStyle::bodyMedium, card);
        subject->setObjectName(u"gradeSubject"_s);
        row->addWidget(subject, 1);
        auto* mark = toned(
            widgets::makeLabel(markOutOf20Text(grade.outOf20()), theme::TextStyle::bodyMedium, card), grade.passes());
        mark->setObjectName(u"gradeMark"_s);
        row->addWidget(mark);
        card->body()->addLayout(row);
        // Marks are out of 20 and the bar wants a share: 14 gives 0.7. The colour comes from the
        // same passes() as the mark, so both agree.
        card->body()->addWidget(new ShareBar(grade.outOf20() / 20, grade.passes(), card));
    }
    card->body()->addWidget(widgets::makeDivider(card));
    const std::optional<double> average = overallAverage(m_grades);
    auto* row = new QHBoxLayout;
    auto* label = widgets::makeLabel(texts.studentDetailOverallAverage(), theme::TextStyle::bodyMedium, card);
    widgets::setBold(label);
    row->addWidget(label, 1);
    // 10 is the lowest average in the good tone; without an average a dash stands here in the
    // error tone.
    auto* value
        = toned(widgets::makeLabel(average ? markOutOf20Text(*average) : u"-"_s, theme::TextStyle::titleSmall, card),
            average && *average >= 10);
    value->setObjectName(u"overallAverage"_s);
    widgets::setBold(value);
    row->addWidget(value);
    card->body()->addLayout(row);
    return card;
}

StudentCard* StudentDetailPage::makeAttendance(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* card = newCard(texts.navAttendance(), u"studentAttendanceCard"_s, parent);
    const std::optional<double> rate = m_attendance.rate();
    if (!rate) {
        auto* empty = widgets::makeLabel(texts.studentDetailNoAttendance(), theme::TextStyle::bodyMedium, card);
        empty->setObjectName(u"attendanceEmpty"_s);
        widgets::setTone(empty, widgets::Tone::muted);
        card->body()->addWidget(empty);
        return card;
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // 0.9 is the lowest good rate. The number here and the bar below test it separately, so both
    // have to change together.
    auto* percent
        = toned(widgets::makeLabel(texts.shareText(*rate), theme::TextStyle::headlineMedium, card), *rate >= 0.9);
    percent->setObjectName(u"attendanceRate"_s);
    widgets::setBold(percent);
    row->addWidget(percent);
    auto* sessions
        = widgets::makeLabel(texts.studentDetailAttendanceValue(m_attendance.present, m_attendance.registered),
            theme::TextStyle::bodyMedium, card);
    sessions->setObjectName(u"attendanceSessions"_s);
    widgets::setTone(sessions, widgets::Tone::muted);
    row->addWidget(sessions, 1, Qt::AlignVCenter);
    card->body()->addLayout(row);
    card->body()->addWidget(new ShareBar(*rate, *rate >= 0.9, card));
    return card;
}

// Returns null unless there is a placement whose choice column holds 1; a missing or unreadable
// value becomes 0 and gives null too.
StudentCard* StudentDetailPage::makeSubjectGroup(QWidget* parent)
{
    if (!m_placementRow || m_placementRow->value(u"choice").toInt() != 1)
        return nullptr;
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* card = newCard(texts.studentDetailSubjectGroup(), u"studentGroupCard"_s, parent);
    const std::optional<QString> group = optionalText(m_placementRow->value(u"group_name"));
    auto* name = widgets::makeLabel(group ? *group : texts.studentDetailNoGroup(), theme::TextStyle::bodyLarge, card);
    name->setObjectName(u"groupName"_s);
    if (!group)
        widgets::setTone(name, widgets::Tone::error);
    card->body()->addWidget(name);
    if (!m_electives.isEmpty()) {
        auto* chips = new QWidget(card);
        auto* wrap = new widgets::WrapLayout(chips, 8, 8);
        for (const QString& elective : m_electives)
            wrap->addWidget(new widgets::Chip({elective, {}, {}, {}}, chips));
        card->body()->addWidget(chips);
    }
    const std::optional<QString> classId = optionalText(m_placementRow->value(u"class_id"));
    const SubjectChoiceSheetOpener openChoice = subjectChoiceSheetOpener();
    // The button needs all of these: the permission, a school, a class id, the local database and
    // an opener for the sheet. They are tested at render, and a change of school or roles renders
    // again.
    if (m_permissions.changeGroup && m_schoolId && classId && local::powerSyncReady && openChoice) {
        auto* change = widgets::makeButton(texts.studentDetailChangeGroup(), widgets::ButtonVariant::outlined, card);
        change->setObjectName(u"changeGroup"_s);
        const QString schoolId = *m_schoolId;
        const QString subClassId = *classId;
        connect(change, &QPushButton::clicked, this, [this, openChoice, schoolId, subClassId] {
            // The inner lambda captures nothing and takes everything as parameters: parameters are
            // copied into the coroutine, while captures would be gone with the temporary lambda
            // once this statement ends.
            async::run(
                [](QPointer<StudentDetailPage> self, SubjectChoiceSheetOpener open, QString school, QString student,
                    QString name, QString subClass) -> QCoro::Task<> {
                    auto choosing = open(self.data(), school, student, name, subClass);
                    co_await choosing;
                    if (self)
                        co_await self->reload();
                }(QPointer<StudentDetailPage>(this), openChoice, schoolId, m_studentId, m_fullName, subClassId),
                u"student page"_s);
        });
        card->body()->addWidget(change, 0, Qt::AlignLeft);
    }
    return card;
}

// Offers the actions that the permissions allow, and gives null when showsManageCard() says no.
// Each action tests its permission again when it runs.
QWidget* StudentDetailPage::makeManage(QWidget* parent)
{
    if (!m_permissions.showsManageCard())
        return nullptr;
    const widgets::UiTexts& texts = widgets::uiTexts();
    QList<widgets::ManageRecordAction> actions;
    // Turns a coroutine member into a plain callback that starts it through async::run.
    const auto run = [this](QCoro::Task<> (StudentDetailPage::*action)()) {
        return [this, action] { async::run((this->*action)(), u"student page"_s); };
    };
    if (m_permissions.reset)
        actions.append({texts.pwResetAction(), texts.pwResetActionHelp(), run(&StudentDetailPage::resetPassword),
            u"lock_reset"_s, false});
    // Removing and restoring exclude each other by the stored status, so a withdrawn pupil gets
    // the restore action; a permanent delete is offered in both states.
    if (m_permissions.manage) {
        if (removed())
            actions.append({texts.studentRestore(), texts.studentRestoreHelp(), run(&StudentDetailPage::restore),
                u"restore"_s, false});
        else
            actions.append({texts.studentRemoveFromSchool(), texts.studentRemoveHelp(),
                run(&StudentDetailPage::removeFromSchool), u"person_remove"_s, true});
        actions.append({texts.studentDeletePermanently(), texts.studentDeleteHelp(),
            run(&StudentDetailPage::deletePermanently), u"delete_forever"_s, true});
    }
    auto* card = new widgets::ManageRecordCard(actions, parent);
    card->setObjectName(u"studentManageCard"_s);
    return card;
}

// Gathers the same values that renderSignUp() shows, so a field added to one belongs in the other
// as well. Before the record is read they are empty.
QCoro::Task<> StudentDetailPage::print()
{
    StudentSignUpDetails details;
    details.studentCode = text("student_code");
    details.dateOfBirth = text("date_of_birth");
    details.guardianName = text("guardian_name");
    details.guardianPhone = text("guardian_phone");
    details.guardianEmail = text("guardian_email");
    details.connections = m_connections;
    co_await printStudentCredentials(this, details, m_fullName);
}

void StudentDetailPage::edit()
{
    if (!m_permissions.edit || !m_schoolId)
        return;
    auto page = std::make_unique<AddStudentPage>(AddStudentPage::Fields {*m_schoolId, std::nullopt, m_studentId});
    // Connected before the page is given away below. With this page as context, the connection
    // ends if this page is deleted first.
    connect(page.get(), &AddStudentPage::finished, this, [this](bool saved) {
        if (saved)
            async::run(reload(), u"student page"_s);
    });
    openOver(this, std::move(page));
}

// Hands over to the reset flow for this pupil; nothing shown on this page depends on its outcome,
// so there is no reload.
QCoro::Task<> StudentDetailPage::resetPassword()
{
    if (!m_permissions.reset || !m_schoolId)
        co_return;
    const reset_code::ResetTarget target {std::nullopt, m_studentId};
    auto resetting = reset_code::startPasswordReset(this, text("student_code"), m_fullName, *m_schoolId, target);
    co_await resetting;
}

// Asks, lets the repository remove the pupil, reports it and reloads. An exception from the
// repository leaves the coroutine before the message, so success is reported only after the call
// has returned.
QCoro::Task<> StudentDetailPage::removeFromSchool()
{
    if (!m_permissions.manage)
        co_return;
    QPointer self(this);
    const widgets::UiTexts& texts = widgets::uiTexts();
    const bool confirmed = co_await widgets::confirmAction(
        this, texts.studentRemoveHelp(), texts.studentRemoveTitle(m_fullName), {texts.studentRemoveFromSchool(), true});
    // `self` is tested as well as the answer: the page can be closed while the question is open.
    if (!self || !confirmed)
        co_return;
    const auto repository = state::scopeFor(this).read(studentRepositoryProvider);
    const QString name = m_fullName;
    QWidget* host = window();
    co_await repository->removeFromSchool(m_studentId);
    if (!self)
        co_return;
    widgets::showTransientMessage(host, widgets::uiTexts().recordRemovedFromSchool(name));
    co_await reload();
}

QCoro::Task<> StudentDetailPage::restore()
{
    if (!m_permissions.manage)
        co_return;
    QPointer self(this);
    const auto repository = state::scopeFor(this).read(studentRepositoryProvider);
    co_await repository->restore(m_studentId);
    if (!self)
        co_return;
    widgets::showTransientMessage(window(), widgets::uiTexts().studentBackOnRolls(m_fullName));
    co_await reload();
}

// Deletes in this order: the local guard, the typed confirmation, the server, then the local copy.
// A stop at one step leaves the later ones undone.
QCoro::Task<> StudentDetailPage::deletePermanently()
{
    if (!m_permissions.manage)
        co_return;
    QPointer self(this);
    // Copies that stay in the coroutine, so the steps after a wait can use them without the page.
    const QString id = m_studentId;
    const QString name = m_fullName;
    // Asked before the confirmation, so nobody types a name for a delete that this device already
    // knows to be blocked.
    const std::optional<errors::DeleteBlocker> blocker = co_await local::deletionGuard.student(id);
    if (!self)
        co_return;
    if (blocker) {
        widgets::showTransientMessage(
            window(), widgets::deleteBlockerText(widgets::uiTexts(), *blocker), kRefusalDuration);
        co_return;
    }
    const widgets::UiTexts& texts = widgets::uiTexts();
    const bool confirmed = co_await widgets::confirmTypedDelete(
        this, name, texts.studentDeleteTitle(name), texts.studentDeleteHelp() + u"\n\n"_s + texts.recordCannotUndo());
    if (!self || !confirmed)
        co_return;
    // Both are read while the page is known to exist, since scopeFor takes the page; the steps
    // below then use the local copies and not the page.
    const auto repository = state::scopeFor(this).read(studentRepositoryProvider);
    const auto client = state::scopeFor(this).read(session::backendClientProvider);
    std::exception_ptr failure;
    try {
        // The server decides first: another device may have given the pupil marks or payments this one has not
        // seen yet, and a pupil deleted here would be refused there. Only a delete the server took is done here.
        if (!client)
            throw std::runtime_error("No connection to the school's server");
        const session::TableQuery query = client->from(u"student"_s).remove().eq(u"id"_s, id);
        co_await query.execute();
        // Reached only when execute() did not throw.
        co_await repository->deletePermanently(id);
    } catch (...) {
        // Kept and handled below, so that success and failure pass the same test of `self`.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const widgets::UiTexts& now = widgets::uiTexts();
    if (failure) {
        // A refusal recognised in the error gets the same wording and duration as one from the
        // local guard; anything else is shown as a failure with a friendly line.
        if (const auto refused = errors::deleteBlockerFromError(failure))
            widgets::showTransientMessage(window(), widgets::deleteBlockerText(now, *refused), kRefusalDuration);
        else
            widgets::showTransientMessage(
                window(), now.studentDeleteFailed(errors::FriendlyError::from(failure, now).oneLine()));
        co_return;
    }
    // The notice stays on the window the page leaves.
    widgets::showTransientMessage(window(), now.recordWasDeleted(name));
    // Listeners run while the page still exists; deleteLater lets this coroutine return first, and
    // the deletion also takes the page out of its stack.
    Q_EMIT deleted();
    deleteLater();
}

} // namespace quillora::students
