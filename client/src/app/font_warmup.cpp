#include "app/font_warmup.hpp"

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

namespace app {
std::jthread warm_up_fonts() {
    // The toolkit links fontconfig, so it is loaded by now; looking it up keeps the
    // client from depending on it by name.
    void* library = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) {
        return {};
    }
    using Init = int (*)();
    auto init = reinterpret_cast<Init>(dlsym(library, "FcInit"));
    if (init == nullptr) {
        dlclose(library);
        return {};
    }
    return std::jthread([library, init] {
        // On a busy machine the toolkit's start, which waits on the display server
        // at every step, must not queue behind this thread for a processor: it runs
        // at the lowest priority (on Linux the nice value is the calling thread's).
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
        init();
        dlclose(library);
    });
}

}  // namespace app
