#pragma once

#include <QString>

// The sample member of a run on sample data (MIRVON_MOCK=1): the uid the
// sign-in service reports and the sample records are owned by.
namespace MockMember {

inline const QString uid = QStringLiteral("mock-uid");

} // namespace MockMember
