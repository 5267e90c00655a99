// The form a saved state's text must take before the framework's XML reader is given it: the
// narrow XML that the processor's own saves are written in, checked in one pass in time linear in
// the text's length, so that what the reader then does is linear in it too.
#pragma once

#include <string_view>

namespace stategrammar
{
// True when the text is well-formed UTF-8 in the grammar below, within the bounds on nesting,
// distinct names, attributes per element, elements and attributes in all, and references.
//
//   text      = [declaration] space* element space*
//   declaration = "<?xml" (any character but a zero byte)* "?>"   (only at the very start)
//   element   = "<" name (space+ name space* "=" space* value)* space* ("/>" | ">" content "</" name space* ">")
//   content   = (element | character | reference)*                (the end tag names its start tag)
//   value     = '"' (character but '"' | reference)* '"' | "'" (character but "'" | reference)* "'"
//   character = any character but '<', '&' and the control characters other than tab, line feed
//               and carriage return
//   reference = "&amp;" | "&lt;" | "&gt;" | "&quot;" | "&apos;" | "&#" 1-7 decimal digits ";"
//             | "&#x" 1-6 hexadecimal digits ";"                   (a character U+0001..U+10FFFF, no surrogate)
//   name      = (letter | "_" | ":") (letter | digit | "_" | ":" | "-" | ".")*   (ASCII)
//   space     = " " | tab | line feed | carriage return
//
// No processing instruction after the declaration, no comment, no CDATA section, no document type.
bool admits(std::string_view text);
} // namespace stategrammar
