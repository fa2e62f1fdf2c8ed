#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;

namespace quillora::widgets {
class OneLineLabel;
}

namespace quillora::school {
class BrandingImage;
}

namespace quillora::home {

// Who the user works for: the active school's badge (the product's mark while it loads, when it has none or it
// cannot be shown) and, where asked, its name. Without
// a school, or while its record is loading, failed or absent, the product's logo with the product's name.
class SchoolBrand : public QWidget {
    Q_OBJECT
public:
    SchoolBrand(std::optional<QString> schoolId, double size, bool showName, QWidget* parent = nullptr);

    // What is shown: the product's logo, or the school's mark and name.
    bool showsSchool() const { return m_showsSchool; }
    QString shownName() const { return m_name; }
    bool showsBadgeImage() const;

private:
    void showProductLogo();
    void showSchool(const QString& name, const std::optional<QString>& badgePath);
    void clear();

    double m_size;
    bool m_showName;
    bool m_showsSchool = false;
    QPointer<school::BrandingImage> m_badge;
    QString m_name;
    QHBoxLayout* m_row;
};

// The user's role title in upper case on a filled pill (the dashboard).
class RoleBadge : public QWidget {
    Q_OBJECT
public:
    explicit RoleBadge(const QString& roleTitle, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont badgeFont() const;
    QString m_text;
};

} // namespace quillora::home
