/*
 * Lends out one shared pool, limited to one thread and never deleted.
 */
#include "model/TokenFileQueue.h"

namespace vt {

QThreadPool& tokenFileQueue() {
    static QThreadPool* queue = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *queue;
}

}  // namespace vt
