#pragma once

#include "attendance_fixture.h"

namespace attendance_test {

// Form 2B's lessons: English (the offering of P-me, who teaches English), Maths (offered to P-other), French
// (offered to P-me, who does not teach French) and History (offered to nobody); Form 3A's Maths, led by P-master.
// Applicant Dee is in Form 2B without being on its roll; Eve is Form 3A's one pupil. The timetable holds Tuesday's
// lessons: English at period 2, Maths at period 3 and, for Form 3A, Maths at period 2.
inline const QStringList kLessons {
    u"INSERT INTO person (id, full_name) VALUES ('P-other', 'Ola Ndi'), ('P-master', 'Ma Ster')"_s,
    u"UPDATE sub_class SET class_master_person_id = 'P-master' WHERE id = 'c3a'"_s,
    u"INSERT INTO subject (id, school_id, name) VALUES ('en', 'S', 'English'), ('ma', 'S', 'Maths'), "
    "('fr', 'S', 'French'), ('hi', 'S', 'History')"_s,
    u"INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('ts1', 'S', 'P-me', 'en'), "
    "('ts2', 'S', 'P-me', 'ma'), ('ts3', 'S', 'P-other', 'ma'), ('ts4', 'S', 'P-me', 'hi')"_s,
    u"INSERT INTO subject_offering (id, school_id, sub_class_id, subject_id, teacher_person_id) VALUES "
    "('o-en', 'S', 'c2b', 'en', 'P-me'), ('o-ma', 'S', 'c2b', 'ma', 'P-other'), ('o-fr', 'S', 'c2b', 'fr', 'P-me'), "
    "('o-hi', 'S', 'c2b', 'hi', NULL), ('o-3ma', 'S', 'c3a', 'ma', 'P-other')"_s,
    u"INSERT INTO timetable_slot (id, school_id, sub_class_id, subject_id, teacher_person_id, day_of_week, period) "
    "VALUES ('t1', 'S', 'c2b', 'en', 'P-me', 2, 2), ('t2', 'S', 'c2b', 'ma', 'P-other', 2, 3), "
    "('t3', 'S', 'c3a', 'ma', 'P-other', 2, 2)"_s,
    u"INSERT INTO student (id, school_id, first_name, last_name, status, current_sub_class_id) VALUES "
    "('p4', 'S', 'Dee', 'Doe', 'applicant', 'c2b'), ('p5', 'S', 'Eve', 'Eze', 'enrolled', 'c3a')"_s,
};

} // namespace attendance_test
