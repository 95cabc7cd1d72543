// A fixed-capacity, always NUL-terminated text buffer.
//
// Every text buffer of the console (frames, replies, field values, names)
// has a fixed capacity. BoundedText is the one place where a write that would
// pass the end is cut: nothing can be written past the buffer, whatever the
// line or a file delivers. Cutting keeps the leading part of the text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace trv {

template <std::size_t N>
class BoundedText {
  static_assert(N >= 1, "room for the terminator is needed");

 public:
  // Characters the buffer can hold, terminator not counted.
  static constexpr std::size_t kCapacity = N - 1;

  constexpr BoundedText() { buf_[0] = '\0'; }
  BoundedText(std::string_view s) { Assign(s); }  // NOLINT: implicit on purpose
  BoundedText(const char* s) { Assign(s ? std::string_view(s) : std::string_view()); }  // NOLINT

  // A lower run-time limit (<= kCapacity), for buffers sized by a template.
  void SetLimit(std::size_t limit) {
    limit_ = limit < kCapacity ? limit : kCapacity;
    if (len_ > limit_) Truncate(limit_);
  }
  std::size_t Limit() const { return limit_; }

  BoundedText& operator=(std::string_view s) { Assign(s); return *this; }
  BoundedText& operator=(const char* s) { Assign(s ? std::string_view(s) : std::string_view()); return *this; }
  template <std::size_t M>
  BoundedText& operator=(const BoundedText<M>& o) { Assign(o.view()); return *this; }
  BoundedText(const BoundedText&) = default;
  // Assignment keeps this buffer's own limit.
  BoundedText& operator=(const BoundedText& o) {
    if (this != &o) Assign(o.view());
    return *this;
  }

  // Replaces the content; stops at an embedded NUL and at the limit.
  void Assign(std::string_view s) {
    len_ = 0;
    buf_[0] = '\0';
    Append(s);
  }
  void Append(std::string_view s) {
    for (char ch : s) {
      if (ch == '\0' || len_ >= limit_) break;
      buf_[len_++] = ch;
    }
    buf_[len_] = '\0';
  }
  void Append(char ch) { Append(std::string_view(&ch, 1)); }

  // Stores ch at pos followed by a terminator, as the typing routines do.
  // A position past the current end or the limit is refused (false).
  bool PutAt(std::size_t pos, char ch) {
    if (pos > len_ || pos >= limit_ || ch == '\0') return false;
    buf_[pos] = ch;
    len_ = pos + 1;
    buf_[len_] = '\0';
    return true;
  }
  // Received bytes: like PutAt, but a NUL is a byte like any other. The
  // text then holds NULs inside; view() and size() see them, c_str() stops
  // at the first.
  bool PutByteAt(std::size_t pos, char ch) {
    if (pos > len_ || pos >= limit_) return false;
    buf_[pos] = ch;
    len_ = pos + 1;
    buf_[len_] = '\0';
    return true;
  }
  // Replaces the content with bytes, NULs included, cut at the limit.
  void AssignBytes(std::string_view s) {
    len_ = s.size() < limit_ ? s.size() : limit_;
    if (len_ > 0) std::memcpy(buf_, s.data(), len_);
    buf_[len_] = '\0';
  }
  // Replaces one character in place without moving the terminator.
  bool SetAt(std::size_t pos, char ch) {
    if (pos >= len_ || ch == '\0') return false;
    buf_[pos] = ch;
    return true;
  }
  void Truncate(std::size_t len) {
    if (len < len_) {
      len_ = len;
      buf_[len_] = '\0';
    }
  }
  void Clear() { Truncate(0); }

  // printf-style formatting, cut at the limit.
  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char tmp[N + 64];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(tmp, sizeof tmp, fmt, ap);
    va_end(ap);
    Assign(tmp);
  }

  const char* c_str() const { return buf_; }
  std::string_view view() const { return std::string_view(buf_, len_); }
  std::string str() const { return std::string(buf_, len_); }
  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  // Reading past the end gives the terminator, never memory beyond it.
  char operator[](std::size_t i) const { return i < len_ ? buf_[i] : '\0'; }

  bool Contains(std::string_view s) const { return view().find(s) != std::string_view::npos; }
  bool Contains(char ch) const { return view().find(ch) != std::string_view::npos; }
  std::size_t Find(std::string_view s, std::size_t from = 0) const { return view().find(s, from); }
  bool StartsWith(std::string_view s) const { return view().substr(0, s.size()) == s; }

  friend bool operator==(const BoundedText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const BoundedText& a, const char* b) { return a.view() == std::string_view(b); }
  template <std::size_t M>
  friend bool operator==(const BoundedText& a, const BoundedText<M>& b) { return a.view() == b.view(); }

 private:
  char buf_[N];
  std::size_t len_ = 0;
  std::size_t limit_ = kCapacity;
};

}  // namespace trv
