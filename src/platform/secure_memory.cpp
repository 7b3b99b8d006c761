/*
 * Keeps secrets from lingering in freed memory. secureZero zeroes bytes through explicit_bzero,
 * and SecureString wipes its whole buffer capacity before content is replaced or dropped.
 */
#include "platform/secure_memory.h"

#include <string.h>

namespace sarvel {

void secureZero(void* p, size_t n) {
    // A null pointer or a zero length does nothing.
    if (p != nullptr && n != 0) explicit_bzero(p, n);
}

SecureString& SecureString::operator=(const SecureString& other) {
    if (this != &other) assign(other.text_);
    return *this;
}

SecureString& SecureString::operator=(SecureString&& other) noexcept {
    if (this != &other) {
        // The move copies into this buffer and then wipes the source, rather than taking over the
        // source's buffer.
        assign(other.text_);
        other.clear();
    }
    return *this;
}

void SecureString::clear() {
    // Wipe the whole buffer, not just the used part: earlier contents may linger there.
    secureZero(text_.data(), text_.capacity());
    text_.clear();
}

void SecureString::assign(std::string_view text) {
    // When the new text does not fit, a new buffer is reserved first. The old buffer is wiped
    // before it is swapped out and freed, and the assign below then fits the reserved capacity.
    if (text.size() > text_.capacity()) {
        std::string bigger;
        bigger.reserve(text.size());
        clear();
        text_.swap(bigger);
    } else {
        // When the text fits, the old content is wiped in place, including bytes past the new
        // length.
        secureZero(text_.data(), text_.capacity());
    }
    text_.assign(text.data(), text.size());
}

}  // namespace sarvel
