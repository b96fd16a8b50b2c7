#pragma once
// Texts from scripts are arbitrary bytes; the host keeps them as valid UTF-8.

#include <string>
#include <string_view>

namespace vexa_script {

// Each maximal invalid subsequence becomes U+FFFD, as the usual lossy decoders do.
std::string utf8_lossy(std::string_view bytes);
// The same written over `text`, whose storage is reused.
void utf8_lossy(std::string_view bytes, std::string& text);

}  // namespace vexa_script
