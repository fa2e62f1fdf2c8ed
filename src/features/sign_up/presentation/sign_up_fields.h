#pragma once

#include "core/widgets/two_column_grid.h"
#include "features/sign_up/domain/sign_up_values.h"

#include <QList>

#include <optional>

namespace quillora::sign_up {

class SignUpScreen;

// The controls of the chosen kind's form, bound to the screen's values: text fields (validated only when the form
// is submitted), the two pickers, the also-principal switch and the date picker button, laid out in two columns
// where allowed and wide enough.
class SignUpFields : public widgets::TwoColumnGrid {
    Q_OBJECT
public:
    SignUpFields(SignUpScreen& screen, bool twoColumns, QWidget* parent = nullptr);

    // Shows the screen's current kind and values; builds the controls again when the kind's list changed.
    void refresh();
    bool validate();

private:
    void rebuild();
    QWidget* makeItem(Field field);

    SignUpScreen& m_screen;
    std::optional<auth::AccountKind> m_builtKind;
    QList<Field> m_builtFields;
};

} // namespace quillora::sign_up
