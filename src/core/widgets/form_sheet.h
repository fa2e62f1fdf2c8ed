#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <concepts>
#include <functional>

class QWidget;

namespace quillora::widgets {

class AppSheet;

// Whether a form sheet is saving. Form contents set it while their work runs and clear it when the work
// fails; the submit button stays disabled while it is set.
class FormBusy : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool busy() const { return m_busy; }
    void setBusy(bool busy);

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    bool m_busy = false;
};

// The busy flag of the form sheet a widget sits in; none outside a form sheet. It lives as long as the
// sheet: hold it through a QPointer.
FormBusy* formBusyOf(const QWidget* widget);

using FormContentBuilder = std::function<QWidget*(AppSheet& sheet)>;
using FormSubmit = std::function<void(QWidget& content)>;

// A sheet holding a form, with Cancel and a submit button. Pressing submit calls `submit` with the content;
// the sheet does not close by itself: the content closes it (AppSheet::of(content)->finish) when its work
// has succeeded. Completes when the sheet has closed.
QCoro::Task<> showFormSheet(
    QWidget* context, QString title, QString submitLabel, FormContentBuilder content, FormSubmit submit);

// The same with the content's own type.
template <class Form>
requires std::derived_from<Form, QWidget> QCoro::Task<> showFormSheet(QWidget* context, QString title,
    QString submitLabel, std::function<Form*(AppSheet&)> content, std::function<void(Form&)> submit)
{
    return showFormSheet(
        context, std::move(title), std::move(submitLabel),
        [content](AppSheet& sheet) -> QWidget* { return content(sheet); },
        [submit](QWidget& form) { submit(static_cast<Form&>(form)); });
}

} // namespace quillora::widgets
