#pragma once

#include <QStringList>

// A few thousand typed task lines in the quick-add grammar, the same on every run.
QStringList quickAddCorpus(int count);
