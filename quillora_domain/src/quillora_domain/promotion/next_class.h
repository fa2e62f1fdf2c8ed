#pragma once

#include <QList>
#include <QString>

#include <optional>

// Where a promoted pupil goes: a class of the next level, in the same stream.
namespace quillora::domain::promotion {

struct ClassRecord {
    QString id;
    int levelOrder = 0;
    QString name;
    friend bool operator==(const ClassRecord&, const ClassRecord&) = default;
};

// The stream letters that end a class name, upper-cased: "Form 1B" gives "B", "Seconde AB" gives "AB"; a name
// that does not end in one or two ASCII letters ("Form 2", "Terminale", "6ème") gives an empty text.
QString streamOf(const QString& className);

// The class of the level after `current`'s (order + 1) with the same stream, in the given order; the only class
// of that level when none shares the stream; none when there is no such level, or several classes and none of
// the stream.
std::optional<ClassRecord> nextClassFor(const QList<ClassRecord>& classes, const ClassRecord& current);

} // namespace quillora::domain::promotion
