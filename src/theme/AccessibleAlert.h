#pragma once

class QLabel;

// A label that tells of an outcome (an error, what an action did) reads to
// assistive technology as an alert: Qt 6.4 has no announcement event, and
// screen readers such as Orca speak an alert when it shows. mark() before
// the label is first shown; announce() after each change of its text.
namespace AccessibleAlert {

void mark(QLabel *label);
void announce(QLabel *label);

} // namespace AccessibleAlert
