#pragma once

#include "features/school/domain/school_view.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace quillora::school {

class OrgProgramsToggle;

// The active school's profile: its badge, name and verification, and the tabs Overview (identity, profile,
// the organisation-programmes switch), Calendar, Academic setup and Documents. The principal and the proprietor
// open the editor from it. It follows the school's local row, which changes when the sync brings the backend's
// row back.
class SchoolProfileView : public QWidget {
    Q_OBJECT
public:
    using Push = std::function<void(std::unique_ptr<QWidget>)>;

    explicit SchoolProfileView(QString schoolId, Push push = {}, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    // Whether the Overview stands in two columns (the identity card and the switch beside the profile card).
    bool overviewInTwoColumns() const { return m_twoColumns; }
    OrgProgramsToggle* orgProgramsToggle() const { return m_toggle; }
    QPushButton* editButton() const { return m_edit; }

    // Opens the editor on top, with the record shown now.
    void edit();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showValue(bool loading, const QString& error, const std::optional<SchoolView>& school);
    void buildBody();
    void fillBody();
    void arrange();
    // Shows the tabs' titles when they all fit the bar, else their icons alone (the titles as tooltips).
    void fitTabs();
    // Whether the name, the badge, the status and Edit fit one line of the header.
    // The width the header needs on one line, with or without the name.
    int headerWidth(bool withName) const;
    void renderRoles();

    QString m_schoolId;
    Push m_push;
    std::optional<SchoolView> m_school;
    QStringList m_roles;
    bool m_twoColumns = false;
    bool m_narrow = false;
    bool m_arranged = false;
    bool m_headerInLine = false;
    bool m_headerStacked = false;
    QStringList m_tabTitles;
    int m_tabTitlesWidth = 0; // what the tab bar needs with its titles

    QStackedWidget* m_stack = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_badge = nullptr;
    QBoxLayout* m_badgeBox = nullptr;
    QLabel* m_name = nullptr;
    QWidget* m_chip = nullptr;
    QGridLayout* m_header = nullptr;
    QPushButton* m_edit = nullptr;
    QTabWidget* m_tabs = nullptr;
    QBoxLayout* m_bannerBox = nullptr;
    QWidget* m_banner = nullptr;
    QWidget* m_identityCard = nullptr;
    QWidget* m_profileCard = nullptr;
    OrgProgramsToggle* m_toggle = nullptr;
    QGridLayout* m_overview = nullptr;
    std::optional<QString> m_shownBadge;
    std::optional<QString> m_shownBanner;
};

} // namespace quillora::school
