// The libcurl entry points the client calls, defined here and forwarded to libcurl,
// which is loaded on the first call instead of at the start of the program. libcurl
// and the two dozen libraries it needs (TLS, Kerberos, LDAP, SSH...) cost the client a
// tenth of its time to its first window; most sessions need them only after the login
// form or for the first picture. Without libcurl every call fails the way libcurl
// itself reports a failed setup.
//
// A libcurl function not defined here does not link: add it below.

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

namespace {

struct Library {
    void* handle = nullptr;
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_pause) easy_pause = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_setopt) multi_setopt = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;

    bool loaded() const { return handle != nullptr; }
};

template <typename F>
bool bind(void* handle, F& slot, const char* name) {
    // Looked up in libcurl itself: a plain lookup would find the definitions below.
    slot = reinterpret_cast<F>(dlsym(handle, name));
    return slot != nullptr;
}

Library load() {
    Library lib;
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return lib;
    }
    const bool complete = bind(handle, lib.global_init, "curl_global_init") &&
                          bind(handle, lib.easy_init, "curl_easy_init") &&
                          bind(handle, lib.easy_setopt, "curl_easy_setopt") &&
                          bind(handle, lib.easy_perform, "curl_easy_perform") &&
                          bind(handle, lib.easy_getinfo, "curl_easy_getinfo") &&
                          bind(handle, lib.easy_cleanup, "curl_easy_cleanup") &&
                          bind(handle, lib.easy_strerror, "curl_easy_strerror") &&
                          bind(handle, lib.easy_pause, "curl_easy_pause") &&
                          bind(handle, lib.slist_append, "curl_slist_append") &&
                          bind(handle, lib.slist_free_all, "curl_slist_free_all") &&
                          bind(handle, lib.url, "curl_url") &&
                          bind(handle, lib.url_set, "curl_url_set") &&
                          bind(handle, lib.url_cleanup, "curl_url_cleanup") &&
                          bind(handle, lib.multi_init, "curl_multi_init") &&
                          bind(handle, lib.multi_setopt, "curl_multi_setopt") &&
                          bind(handle, lib.multi_add_handle, "curl_multi_add_handle") &&
                          bind(handle, lib.multi_remove_handle, "curl_multi_remove_handle") &&
                          bind(handle, lib.multi_perform, "curl_multi_perform") &&
                          bind(handle, lib.multi_poll, "curl_multi_poll") &&
                          bind(handle, lib.multi_wakeup, "curl_multi_wakeup") &&
                          bind(handle, lib.multi_info_read, "curl_multi_info_read") &&
                          bind(handle, lib.multi_cleanup, "curl_multi_cleanup");
    if (!complete) {
        dlclose(handle);
        return Library{};
    }
    lib.handle = handle;
    return lib;
}

// Loaded once, by whichever thread calls first; never changed after.
const Library& curl() {
    static const Library library = load();
    return library;
}

// Every option takes one argument, whose type its number tells; `set` gets it as that
// type. Shared by the easy and the multi options, which number their types alike.
template <typename Set>
auto forward_option(int option, va_list& args, Set set) {
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        return set(va_arg(args, long));
    }
    if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        return set(va_arg(args, void*));
    }
    if (option < CURLOPTTYPE_OFF_T) {
        using Callback = void (*)();
        return set(va_arg(args, Callback));
    }
    if (option < CURLOPTTYPE_BLOB) {
        return set(va_arg(args, curl_off_t));
    }
    return set(va_arg(args, void*));
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    return curl().loaded() ? curl().global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    return curl().loaded() ? curl().easy_init() : nullptr;
}

// libcurl declares these with an enum as the last named parameter, which clang flags
// for va_start; its enums are int-sized and not promoted on the ABIs built here.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

CURLcode(curl_easy_setopt)(CURL* handle, CURLoption option, ...) {
    if (!curl().loaded()) {
        return CURLE_FAILED_INIT;
    }
    va_list args;
    va_start(args, option);
    const CURLcode result = forward_option(
        option, args, [&](auto value) { return curl().easy_setopt(handle, option, value); });
    va_end(args);
    return result;
}

CURLcode curl_easy_perform(CURL* handle) {
    return curl().loaded() ? curl().easy_perform(handle) : CURLE_FAILED_INIT;
}

// Every query takes a pointer to where the answer goes.
CURLcode(curl_easy_getinfo)(CURL* handle, CURLINFO info, ...) {
    if (!curl().loaded()) {
        return CURLE_FAILED_INIT;
    }
    va_list args;
    va_start(args, info);
    const CURLcode result = curl().easy_getinfo(handle, info, va_arg(args, void*));
    va_end(args);
    return result;
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

void curl_easy_cleanup(CURL* handle) {
    if (curl().loaded()) {
        curl().easy_cleanup(handle);
    }
}

const char* curl_easy_strerror(CURLcode code) {
    return curl().loaded() ? curl().easy_strerror(code) : "libcurl could not be loaded";
}

CURLcode curl_easy_pause(CURL* handle, int bitmask) {
    return curl().loaded() ? curl().easy_pause(handle, bitmask) : CURLE_FAILED_INIT;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
    return curl().loaded() ? curl().slist_append(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
    if (curl().loaded()) {
        curl().slist_free_all(list);
    }
}

CURLU* curl_url(void) {
    return curl().loaded() ? curl().url() : nullptr;
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags) {
    return curl().loaded() ? curl().url_set(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

void curl_url_cleanup(CURLU* url) {
    if (curl().loaded()) {
        curl().url_cleanup(url);
    }
}

CURLM* curl_multi_init(void) {
    return curl().loaded() ? curl().multi_init() : nullptr;
}

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

CURLMcode(curl_multi_setopt)(CURLM* multi, CURLMoption option, ...) {
    if (!curl().loaded()) {
        return CURLM_INTERNAL_ERROR;
    }
    va_list args;
    va_start(args, option);
    const CURLMcode result = forward_option(
        option, args, [&](auto value) { return curl().multi_setopt(multi, option, value); });
    va_end(args);
    return result;
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
    return curl().loaded() ? curl().multi_add_handle(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
    return curl().loaded() ? curl().multi_remove_handle(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    return curl().loaded() ? curl().multi_perform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int extra_count,
                          int timeout_ms, int* ready) {
    return curl().loaded() ? curl().multi_poll(multi, extra, extra_count, timeout_ms, ready)
                           : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    return curl().loaded() ? curl().multi_wakeup(multi) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    return curl().loaded() ? curl().multi_info_read(multi, queued) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    return curl().loaded() ? curl().multi_cleanup(multi) : CURLM_INTERNAL_ERROR;
}

}  // extern "C"
