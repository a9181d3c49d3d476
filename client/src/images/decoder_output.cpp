#include "images/decoder_output.hpp"

#include <dlfcn.h>
#include <png.h>
#include <tiffio.h>

#include <mutex>

// Qt's PNG reader hands libpng no error function, and libpng's default one prints
// "libpng error: ..." before the reader gives up on the picture (a truncated body, a
// bad checksum). This definition is found by the dynamic linker before libpng's: it
// passes every call on, with a silent error function in place of a missing one. That
// ends the decode just as libpng's own does, by a long jump back into the reader,
// without the line. libpng's warnings already go through Qt's message handler.
namespace {

using SetErrorFn = void (*)(png_structrp, png_voidp, png_error_ptr, png_error_ptr);

SetErrorFn libpng_set_error_fn() {
    static const auto real =
        reinterpret_cast<SetErrorFn>(dlvsym(RTLD_NEXT, "png_set_error_fn", "PNG16_0"));
    return real;
}

[[noreturn]] void silent_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

}  // namespace

extern "C" void png_set_error_fn(png_structrp png, png_voidp error_ptr, png_error_ptr error_fn,
                                 png_error_ptr warning_fn) {
    if (const SetErrorFn real = libpng_set_error_fn()) {
        real(png, error_ptr, error_fn != nullptr ? error_fn : &silent_error, warning_fn);
    }
}

namespace images {

void silence_decoder_libraries() {
    static std::once_flag once;
    // libtiff's handlers are its own, for the whole process; without one it says
    // nothing. Qt's TIFF reader sets none. The library is loaded here, before the
    // first decode, rather than linked: with the codecs it pulls in it would cost
    // every start-up its loading and its pages. Kept loaded, so that the reader finds
    // the same library and the handlers stay set.
    std::call_once(once, [] {
        void* library = dlopen("libtiff.so.6", RTLD_LAZY | RTLD_GLOBAL);
        if (library == nullptr) {
            return;
        }
        using SetHandler = TIFFErrorHandler (*)(TIFFErrorHandler);
        for (const char* name : {"TIFFSetErrorHandler", "TIFFSetWarningHandler"}) {
            if (auto set = reinterpret_cast<SetHandler>(dlsym(library, name))) {
                set(nullptr);
            }
        }
    });
}

}  // namespace images
