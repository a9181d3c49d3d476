/*
 * Hangs a one-shot handler on the calling thread's event dispatcher and keeps its connection in
 * waiting_, which doubles as the armed flag.
 */
#include "app/heap_trim.hpp"

#include <QAbstractEventDispatcher>
#include <QThread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace app {
HeapTrim::~HeapTrim() {
    // The handler captures this, so it must not outlive the object.
    QObject::disconnect(waiting_);
}

void HeapTrim::arm() {
    if (waiting_) {
        return;
    }
    QAbstractEventDispatcher* dispatcher =
        QAbstractEventDispatcher::instance(QThread::currentThread());
    if (dispatcher == nullptr) {
        return;
    }
    waiting_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
        QObject::disconnect(waiting_);
        waiting_ = {};
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
}

}  // namespace app
