// Messages about an entry that the masked fields and the value rules above
// them share.
#pragma once

#include <QString>

namespace kivee {

// The message of a masked field left with a required position unfilled.
inline QString InvalidInputMessage()
{
    return QStringLiteral("Invalid input value.  Use escape key to abandon changes");
}

}  // namespace kivee
