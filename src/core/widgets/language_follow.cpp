#include "core/widgets/language_follow.h"

#include <QObject>
#include <QWidget>

#include <vector>

namespace quillora::widgets {

namespace {

// One follower: a child of its owner, so that it goes with it.
class LanguageFollower final : public QObject {
public:
    LanguageFollower(QObject* owner, std::function<void()> apply)
        : QObject(owner)
        , m_apply(std::move(apply))
    {
    }
    void apply() const { m_apply(); }

private:
    std::function<void()> m_apply;
};

// Every living follower, in the order in which they were made: an owner's texts before those of widgets made
// later inside it.
std::vector<QPointer<LanguageFollower>>& followers()
{
    static std::vector<QPointer<LanguageFollower>> all;
    return all;
}

QString followerName(const char* role)
{
    return QStringLiteral("languageFollower:") + QString::fromLatin1(role);
}

} // namespace

void followLanguage(QObject* owner, std::function<void()> apply, const char* role)
{
    if (!owner)
        return;
    if (role) {
        const QString name = followerName(role);
        for (QObject* child : owner->children())
            if (child->objectName() == name)
                delete child;
    }
    apply();
    auto* follower = new LanguageFollower(owner, std::move(apply));
    if (role)
        follower->setObjectName(followerName(role));
    auto& all = followers();
    std::erase_if(all, [](const QPointer<LanguageFollower>& each) { return each.isNull(); });
    all.emplace_back(follower);
}

void detail::followText(QObject* widget, const char* role, std::function<QString()> text,
    std::function<QString(QObject*)> shown, std::function<void(QObject*, const QString&)> set)
{
    auto last = std::make_shared<QString>();
    followLanguage(
        widget,
        [widget, last, text = std::move(text), shown = std::move(shown), set = std::move(set)] {
            if (!last->isNull() && shown(widget) != *last)
                return;
            *last = text();
            set(widget, *last);
        },
        role);
}

void bindToolTip(QWidget* widget, Message message)
{
    detail::followText(
        widget, "toolTip", [message] { return (uiTexts().*message)(); },
        [](QObject* object) { return static_cast<QWidget*>(object)->toolTip(); },
        [](QObject* object, const QString& shown) { static_cast<QWidget*>(object)->setToolTip(shown); });
}

void detail::applyLanguageFollowers()
{
    // A copy: a follower may make or end others (a page made again in the new language).
    const std::vector<QPointer<LanguageFollower>> all = followers();
    for (const QPointer<LanguageFollower>& follower : all)
        if (follower)
            follower->apply();
}

} // namespace quillora::widgets
