/*
 * Makes a scratch folder with mkdtemp, which fills in the X's of the pattern in place; made_
 * records whether that worked, so the destructor never tries to remove the fallback "/".
 */
#include "x_bench_setup.hpp"

#include <cstdlib>
#include <system_error>
#include <vector>

XBenchSetup::XBenchSetup(const std::string& name) {
    std::string pattern = "/tmp/" + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    made_ = made != nullptr;
    directory = made_ ? made : "/";
}

XBenchSetup::~XBenchSetup() {
    if (made_) {
        std::error_code ignored;
        // Not recursive: a folder that still holds files stays.
        std::filesystem::remove(directory, ignored);
    }
}

bool XBenchSetup::ready(benchmark::State& state) const {
    if (!display.ready()) {
        state.SkipWithError("Xvfb did not start");
        return false;
    }
    return true;
}
