/*
 * Looks up the optional IsWow64Process export of kernel32, and rewrites a path or group name in
 * place by walking it as characters of the code page.
 */
#include "product/SetupState.h"

#include "platform/Text.h"

namespace product {

void ResolveIsWow64Process(SetupState& state, platform::Environment& env) {
    state.isWow64Process = env.FindKernel32Export("IsWow64Process");
}

void NormalizePath(platform::CodePage& codePage, std::string& path) {
    // Each search starts just past the slash it last replaced, so the second byte of a double-byte
    // character is never taken for a slash.
    for (std::size_t at = platform::text::FindChar(codePage, path, '/'); at != platform::text::npos;
         at = platform::text::FindChar(codePage, path, '/', at + 1)) {
        path[at] = '\\';
    }
    platform::text::Trim(codePage, path, PathTrimSet);
}

}  // namespace product
