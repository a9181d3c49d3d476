#pragma once

#include <QMetaObject>

namespace app {
// Gives back to the system the heap that building a screen left behind: the first
// time the GUI thread's event loop is about to wait after arm(), the allocator
// returns its free pages (start-up allocates and frees a good deal in the toolkit,
// and glibc keeps what was freed). Once per arm(), never while the user waits.
class HeapTrim {
  public:
    HeapTrim() = default;
    ~HeapTrim();
    HeapTrim(const HeapTrim&) = delete;
    HeapTrim& operator=(const HeapTrim&) = delete;

    // Trims at the next idle moment; arming again before then changes nothing.
    void arm();

  private:
    QMetaObject::Connection waiting_;
};

}  // namespace app
