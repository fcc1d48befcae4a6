#pragma once

#include <QThreadPool>

namespace vt {

// One worker thread for every read, save and delete of the token file, so that
// they happen in the order they were asked for (a late delete of an old
// sign-in never overtakes the save of a new one) and never on the GUI thread.
QThreadPool& tokenFileQueue();

}  // namespace vt
