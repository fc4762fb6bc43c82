// The Link 0 line of a template that names a file, read as the companions
// read it.
#include "chem/link0.h"

#include <cctype>

namespace quindrelax {

namespace {

// Splits a line into key, head and value in one left-to-right pass, and gives kind none as soon as
// the form breaks or the key is not one of those listed. The keys are compared without "%" and
// "=", in lower case, so blanks before "=" do not matter.
constexpr std::string_view WRITTEN_KEYS[] = {
    key_word(CHECKPOINT_KEY), key_word(READ_WRITE_FILE_KEY), key_word(INTEGRAL_FILE_KEY),
    key_word(DERIVATIVE_FILE_KEY), key_word(SAVED_CHECKPOINT_KEY)};

bool blank(char c) {
  return BLANKS.find(c) != std::string_view::npos;
}

}  // namespace

Link0Line read_link0_line(std::string_view text) {
  Link0Line l;
  std::size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  if (i == text.size() || text[i] != '%') return l;
  const std::size_t key_start = ++i;
  while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i]))) ++i;
  std::string key;
  for (std::size_t k = key_start; k < i; ++k) key += ascii_lower(text[k]);
  while (i < text.size() && blank(text[i])) ++i;
  if (i == text.size() || text[i] != '=') return l;
  // One past the "=", so head keeps the line's own case and blanks: " %Chk = a.chk " gives head "
  // %Chk =" and value "a.chk".
  const std::size_t head_end = ++i;
  while (i < text.size() && blank(text[i])) ++i;
  std::size_t end = text.size();
  while (end > i && blank(text[end - 1])) --end;
  for (std::string_view w : WRITTEN_KEYS) {
    if (key == w) {
      l.kind = Link0Line::written;
      l.checkpoint = key == key_word(CHECKPOINT_KEY);
    }
  }
  if (key == key_word(OLD_CHECKPOINT_KEY)) l.kind = Link0Line::old_checkpoint;
  // Other keys, such as "%mem=", leave head and value empty.
  if (l.kind == Link0Line::none) return l;
  l.head = std::string(text.substr(0, head_end));
  l.value = std::string(text.substr(i, end - i));
  return l;
}

}  // namespace quindrelax
