// Qt's PNG reader hands libpng no error function of its own, and libpng's default
// one prints "libpng error: ..." on standard error before the reader gives up on the
// picture (a truncated body, a bad checksum). The program's streams carry only its
// own lines, and a picture that cannot be decoded is silent. This definition is found
// by the dynamic linker before libpng's: it passes every call on, with a silent error
// function in place of a missing one. That ends the decode just as libpng's own does,
// by a long jump back into the reader, without the line. Warnings already go through
// Qt's message handler, which drops them.
#include <dlfcn.h>
#include <png.h>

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
