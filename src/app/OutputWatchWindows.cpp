#include "OutputWatch.h"

// A pipe's end on Windows wakes no wait when its reader goes.
OutputWatch::OutputWatch(QObject* parent) : QObject(parent) {}
