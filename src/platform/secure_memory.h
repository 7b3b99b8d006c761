#pragma once
// Buffers for secrets: passwords, key material, private exponents. They are wiped with a
// call the compiler cannot remove as soon as they go out of scope.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sarvel {

// Overwrites n bytes at p with zeros; never optimised away.
void secureZero(void* p, size_t n);

// A string for secrets: wiped on destruction, on clear and before every reallocation.
class SecureString {
  public:
    SecureString() = default;
    explicit SecureString(std::string_view text) : text_(text) {}
    SecureString(const SecureString& other) : text_(other.text_) {}
    SecureString(SecureString&& other) noexcept : text_(other.text_) { other.clear(); }
    SecureString& operator=(const SecureString& other);
    SecureString& operator=(SecureString&& other) noexcept;
    ~SecureString() { clear(); }

    std::string_view view() const { return text_; }
    const char* data() const { return text_.data(); }
    size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    void clear();
    // Replaces the content, wiping the old one.
    void assign(std::string_view text);
    bool operator==(const SecureString& other) const { return text_ == other.text_; }

  private:
    std::string text_;
};

// A fixed-size byte array for key material, wiped on destruction.
template <size_t N>
struct SecureBytes {
    uint8_t bytes[N] = {};
    ~SecureBytes() { secureZero(bytes, N); }
    uint8_t* data() { return bytes; }
    const uint8_t* data() const { return bytes; }
    static constexpr size_t size() { return N; }
    uint8_t& operator[](size_t i) { return bytes[i]; }
    const uint8_t& operator[](size_t i) const { return bytes[i]; }
};

// Key schedules and other secret records on the heap: zeroed before their memory is freed.
template <typename T>
struct WipingDelete {
    void operator()(T* p) const noexcept {
        static_assert(std::is_trivially_destructible_v<T>, "only plain records are wiped here");
        secureZero(p, sizeof(T));
        delete p;
    }
};
template <typename T>
using SecureBox = std::unique_ptr<T, WipingDelete<T>>;

// A zero-initialised T in a SecureBox.
template <typename T>
SecureBox<T> MakeSecureBox() {
    return SecureBox<T>(new T{});
}

}  // namespace sarvel
