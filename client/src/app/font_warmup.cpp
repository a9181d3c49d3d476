#include "app/font_warmup.hpp"

#include <dlfcn.h>

std::jthread warm_up_fonts() {
    // The toolkit links fontconfig, so it is loaded by now; looking it up keeps the
    // client from depending on it by name.
    void* library = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return {};
    using Init = int (*)();
    auto init = reinterpret_cast<Init>(dlsym(library, "FcInit"));
    if (init == nullptr) {
        dlclose(library);
        return {};
    }
    return std::jthread([library, init] {
        init();
        dlclose(library);
    });
}
