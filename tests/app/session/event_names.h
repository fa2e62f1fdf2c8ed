#pragma once

#include "core/session/auth_types.h"

#include <QStringList>

// The names of auth events, for readable comparisons.
inline QStringList names(const QList<quillora::session::AuthChangeEvent>& events)
{
    QStringList out;
    for (quillora::session::AuthChangeEvent event : events)
        out.append(quillora::session::toString(event));
    return out;
}
