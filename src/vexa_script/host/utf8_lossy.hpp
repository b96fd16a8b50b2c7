#pragma once
// Texts from scripts are arbitrary bytes; the host keeps them as valid UTF-8.

#include <string>
#include <string_view>

namespace vexa_script {

// Each maximal invalid subsequence becomes U+FFFD, as the usual lossy decoders do.
std::string utf8_lossy(std::string_view bytes);

}  // namespace vexa_script
