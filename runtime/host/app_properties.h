// The application properties: the resource "app.jad", ISO-8859-1 text with
// one "key: value" property per line, read into the MIDlet's table when
// the MIDlet is made (see VantoSKPI::readAppProperties).
//
// Each line ends with "\n" (a "\r" before it is dropped). The key is the
// text before the line's first colon, the value everything after it, both
// with the characters <= 32 removed at either end; a later line with the
// same key replaces the value. A line without a colon (an empty line
// included) holds no property and is skipped.
#pragma once
#include <string_view>
#include <vector>

#include "runtime/types.h"

class String;
class java_util_Hashtable;

// One property of the text: [keyBegin, keyEnd) and [valueBegin, valueEnd)
// are unit positions, already trimmed.
struct AppDescriptorLine {
  size_t keyBegin;
  size_t keyEnd;
  size_t valueBegin;
  size_t valueEnd;
};

// The properties of the text in line order (the parser over plain units;
// it allocates nothing managed).
std::vector<AppDescriptorLine> parseAppDescriptor(std::u16string_view text);

// The whole "app.jad" resource as one String, one unit per byte; null when
// the resource is missing or cannot be read (logged, nothing left
// pending).
String* readAppDescriptor();

// Puts every property of text into table (a null text puts nothing).
void putAppProperties(java_util_Hashtable* table, String* text);
// readAppDescriptor, then putAppProperties.
void loadAppProperties(java_util_Hashtable* table);
