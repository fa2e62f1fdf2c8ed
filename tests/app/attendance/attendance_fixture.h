#pragma once

#include "app/classes/classes_fixture.h"

#include <QStringList>

namespace attendance_test {

using namespace Qt::StringLiterals;

// School S with the classes Form 2B (Ada, Ben, Cy, by last name Abe, Bello, Chi) and Form 3A (no pupils); a second
// school T with its own class.
inline const QStringList kSchool {
    u"INSERT INTO school (id, name, default_language) VALUES ('S', 'Lycée de Bonabéri', 'en'), ('T', 'Other', 'en')"_s,
    u"INSERT INTO person (id, full_name) VALUES ('P-me', 'Mo Etoa')"_s,
    u"INSERT INTO sub_class (id, school_id, name) VALUES ('c2b', 'S', 'Form 2B'), ('c3a', 'S', 'Form 3A'), "
    "('ct', 'T', 'T class')"_s,
    u"INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id) VALUES "
    "('p1', 'S', 'Ada', 'Abe', 'c2b'), ('p2', 'S', 'Ben', 'Bello', 'c2b'), ('p3', 'S', 'Cy', 'Chi', 'c2b'), "
    "('pt', 'T', 'Tom', 'Tall', 'ct')"_s,
};

} // namespace attendance_test
