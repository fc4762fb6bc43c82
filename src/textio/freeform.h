// Free-form reading: values separated by blanks or commas, read from a
// console or file record or from a text in memory, stored into text, integer
// and real items.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "textio/fields.h"

namespace quindrelax {

struct Channel;

enum class ItemKind { text, integer, real };

// One target of a free-form read.
struct Item {
  ItemKind kind;
  char* chars = nullptr;   // text item: its characters
  std::size_t length = 0;  // text item: its declared length
  int32_t* integer = nullptr;
  double* real = nullptr;
};
inline Item text_item(char* chars, std::size_t length) {
  return Item{ItemKind::text, chars, length, nullptr, nullptr};
}
inline Item text_item(Field& field) {
  return text_item(field.data(), field.size());
}
inline Item integer_item(int32_t& value) {
  return Item{ItemKind::integer, nullptr, 0, &value, nullptr};
}
inline Item real_item(double& value) {
  return Item{ItemKind::real, nullptr, 0, nullptr, &value};
}

// Where a free-form read takes its record: a reading channel (console or
// file unit), or a text held in memory (unit -5).
struct Source {
  Channel* channel = nullptr;  // nullptr: read the text below
  std::string_view text;
};
inline Source channel_source(Channel& channel) {
  return Source{&channel, {}};
}
inline Source text_source(std::string_view text) {
  return Source{nullptr, text};
}

// Reads values into the items in order. Every failure is fatal (24, 59, 64).
// With no items it is skip_record on the channel.
void free_form_read(const Source& source, std::span<const Item> items);
void free_form_read(const Source& source, std::initializer_list<Item> items);

// How a text source classes a character, for the tools that must show which
// part of a text a read takes: blanks (space, tab, line feed) and commas
// separate values, a slash ends the values of the text, an apostrophe or a
// quotation mark opens a quoted value, a NUL ends an unquoted one.
// The classes are a table of every byte, made in freeform.cpp from the
// scanner's own; the lookup is inline, for the splitters that class every
// character of a large file.
enum class TextClass : uint8_t { blank, comma, slash, quote, nul, other };
extern const std::array<TextClass, 256> text_classes;
inline TextClass text_class(char c) {
  return text_classes[static_cast<unsigned char>(c)];
}

}  // namespace quindrelax
