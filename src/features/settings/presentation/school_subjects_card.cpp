/*
 * Shows a school's subjects as chips and adds new ones. The chips are rebuilt from each value of
 * the watched provider. Adding opens a sheet whose fields write into a shared record; the confirm
 * button checks the coefficient while the sheet is still open, and the coroutine writes to the
 * repository after it closes. The new chip comes through the provider, not from the adding code.
 */
#include "features/settings/presentation/school_subjects_card.h"

#include "core/async/run.h"
#include "core/state/watch.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/chip.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/wrap_layout.h"
#include "data/local/power_sync_db.h"
#include "features/academics/data/academics_repository.h"
#include "features/settings/presentation/live_list_body.h"
#include "features/settings/presentation/school_card_providers.h"
#include "features/settings/presentation/sheet_actions.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::settings {

SchoolSubjectsCard::SchoolSubjectsCard(QString schoolId, QWidget* parent)
    : SettingsCard(&widgets::UiTexts::settingsSubjectsTitle, u"menu_book"_s, parent)
    , m_schoolId(std::move(schoolId))
    , m_add(widgets::makeButton(&widgets::UiTexts::commonAdd, widgets::ButtonVariant::text))
    , m_list(new LiveListBody)
{
    setObjectName(u"schoolSubjectsCard"_s);
    m_add->setObjectName(u"schoolSubjectsAdd"_s);
    m_add->setIcon(theme::Icon::icon(u"add"_s, theme::ColorRole::primary));
    // Evaluated once, at construction: a card built while the flag is false has its button
    // disabled.
    m_add->setEnabled(local::powerSyncReady);
    connect(m_add, &QPushButton::clicked, this, [this] { async::run(add(), u"add subject"_s); });
    setTrailing(m_add);
    setBody(m_list);
    state::watch(this, schoolSubjectsProvider(m_schoolId),
        [this](const state::AsyncValue<QList<academics::SubjectRow>>& subjects) { render(subjects); });
}

// Reads the labels back from the widgets on show, not from the provider's data. Without content,
// or with the message for an empty school, the list is empty.
QStringList SchoolSubjectsCard::chips() const
{
    QStringList labels;
    if (m_list->content()) {
        for (const auto* chip : m_list->content()->findChildren<widgets::Chip*>())
            labels << chip->label();
    }
    return labels;
}

void SchoolSubjectsCard::render(const state::AsyncValue<QList<academics::SubjectRow>>& subjects)
{
    if (subjects.hasError()) {
        m_list->showError(subjects.errorMessage());
        return;
    }
    const QList<academics::SubjectRow>* rows = subjects.isLoading() ? nullptr : subjects.valueOrNull();
    if (!rows) {
        m_list->showLoading();
        return;
    }
    const auto& texts = widgets::uiTexts();
    if (rows->isEmpty()) {
        auto* empty = widgets::makeLabel(&widgets::UiTexts::settingsNoSubjects, theme::TextStyle::bodyMedium);
        empty->setObjectName(u"schoolSubjectsEmpty"_s);
        widgets::setTone(empty, widgets::Tone::muted);
        m_list->showContent(empty);
        return;
    }
    auto* chips = new QWidget;
    chips->setObjectName(u"schoolSubjectsChips"_s);
    auto* wrap = new widgets::WrapLayout(chips);
    for (const academics::SubjectRow& subject : *rows) {
        // Rounds to a whole number with halves going up, for the chip only: 1.4 shows as 1, 1.5 as
        // 2 and 2.5 as 3. The subject's own coefficient is not changed.
        const qint64 shown = qint64(std::floor(subject.coefficient + 0.5));
        wrap->addWidget(new widgets::Chip({texts.settingsSubjectChip(shown, subject.name), {}, {}, {}}, chips));
    }
    m_list->showContent(chips);
}

// Ends without writing when the card is gone, the sheet is not confirmed, or the name is empty or
// only spaces.
QCoro::Task<> SchoolSubjectsCard::add()
{
    const QPointer<SchoolSubjectsCard> self(this);
    // Shared between the field callbacks, the confirm check and the code after the sheet. The
    // coefficient starts at "1", so leaving that field alone passes the check; the name starts
    // empty.
    struct Typed {
        QString name;
        QString coefficient = u"1"_s;
    };
    auto typed = std::make_shared<Typed>();
    const auto content = [typed](widgets::AppSheet& sheet) -> QWidget* {
        auto* body = new QWidget(&sheet);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(
            widgets::makeLabel(&widgets::UiTexts::settingsSubjectNameLabel, theme::TextStyle::labelLarge, body));
        auto* name = new QLineEdit(body);
        name->setObjectName(u"subjectName"_s);
        QObject::connect(name, &QLineEdit::textChanged, body, [typed](const QString& text) { typed->name = text; });
        column->addWidget(name);
        column->addWidget(
            widgets::makeLabel(&widgets::UiTexts::settingsCoefficientLabel, theme::TextStyle::labelLarge, body));
        auto* coefficient = new QLineEdit(typed->coefficient, body);
        coefficient->setObjectName(u"subjectCoefficient"_s);
        // Only a hint for on-screen keyboards. Other text can still be typed or pasted, so the
        // confirm check has to parse it.
        coefficient->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        auto* error = widgets::makeLabel({}, theme::TextStyle::bodySmall, body);
        error->setObjectName(u"subjectCoefficientError"_s);
        widgets::setTone(error, widgets::Tone::error);
        error->hide();
        // Any edit hides the message, which then returns only if another confirm fails.
        QObject::connect(coefficient, &QLineEdit::textChanged, body, [typed, error](const QString& text) {
            typed->coefficient = text;
            error->hide();
        });
        column->addWidget(coefficient);
        column->addWidget(error);
        // The focus waits for the event loop, since the sheet is still being built here. With the
        // field as context, the call is dropped if the field is deleted first.
        QTimer::singleShot(0, name, [name] { name->setFocus(); });
        return body;
    };
    const auto actions = [typed](widgets::AppSheet& sheet) {
        // Returns true to accept the entry. Otherwise it shows the message and returns false. The
        // name is not checked here.
        return cancelAndConfirm(sheet, widgets::uiTexts().commonAdd(), [typed, &sheet] {
            if (academics::readCoefficient(typed->coefficient))
                return true;
            // Finds the label by its object name, so this string must match the one set where the
            // label is made; with another name findChild would give null.
            auto* error = sheet.content()->findChild<QLabel*>(u"subjectCoefficientError"_s);
            widgets::bindText(error, &widgets::UiTexts::subjectsCoefficientInvalid);
            error->show();
            return false;
        });
    };
    const QString title = widgets::uiTexts().settingsAddSubject();
    const std::optional<QVariant> answer = co_await widgets::showAppSheet(this, title, content, actions);
    if (!self || !answer || !answer->toBool() || typed->name.trimmed().isEmpty())
        co_return;
    // Parsed again because the check in the sheet gave only yes or no: "1,5" becomes 1.5 here.
    const std::optional<double> coefficient = academics::readCoefficient(typed->coefficient);
    if (!coefficient)
        co_return;
    // Using this is valid here because self was tested after the last wait.
    const auto repository = state::scopeFor(this).read(academics::academicsRepositoryProvider);
    const QString name = typed->name;
    const QString schoolId = m_schoolId;
    co_await repository->addSubject(name, schoolId, *coefficient);
}

} // namespace quillora::settings
