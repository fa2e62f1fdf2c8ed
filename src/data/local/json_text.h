#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace quillora::local::detail {

// Reading JSON text in place, without building a tree: the sync download binds the values of its rows straight
// from the answer's text. Each function takes the text from `at` to `end`.

const char* skipJsonBlanks(const char* at, const char* end);
// Past the string that starts at `at` (its opening quote); null when it does not end.
const char* skipJsonString(const char* at, const char* end);
// Past the value that starts at `at`, found by its brackets and quotes alone (what lies inside is not checked);
// null when it does not end.
const char* skipJsonValue(const char* at, const char* end);
// Appends the UTF-8 text of a string's inside (between its quotes, escapes undone); false when an escape is bad.
bool appendJsonUnescaped(QByteArrayView inside, QByteArray& out);

// One member of an object: its name and its value as they stand in the text (the name without its quotes,
// escapes kept).
struct JsonMember {
    QByteArrayView name;
    QByteArrayView value;
};

// The members of an object, one after the other; `next` is false at the end or where the text is no object.
class JsonMembers {
public:
    explicit JsonMembers(QByteArrayView object);
    bool next(JsonMember& member);
    // The object was read to its closing bracket without a fault.
    bool complete() const { return m_complete; }

private:
    const char* m_at = nullptr;
    const char* m_end = nullptr;
    bool m_complete = false;
    bool m_failed = false;
};

// A number's text as SQLite keeps it: an integer where it is whole (however written) and fits, else a real;
// false when it is no number.
struct JsonNumber {
    bool whole = false;
    qint64 integer = 0;
    double real = 0;
};
bool readJsonNumber(QByteArrayView text, JsonNumber& number);

} // namespace quillora::local::detail
