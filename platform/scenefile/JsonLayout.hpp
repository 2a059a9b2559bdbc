// The layout of saved scene files, private to platform/scenefile: text a diff can read, that
// keeps what a person wrote wherever saving leaves it as it was.
//
// - Short lists of numbers (vectors, colours, rotations) and references ({"ref": "player"})
//   stand on one line; everything else is indented by two spaces, one member a line.
// - A number whose value did not change is written as the file wrote it (`0` stays `0`, not
//   `0.0`; `1e3` stays `1e3`), and a rotation the file gave as "euler" angles stays so while
//   it still gives the same rotation.
// - The top-level keys that saving does not own ("name", "description", ...) are kept, in
//   the file's order, with the saved ones in their places; the file's line ends and byte
//   order mark are kept too.
#pragma once

#include "platform/scenefile/JsonFields.hpp"

#include <string>
#include <string_view>

namespace sc::scenefile {

/// Parses `text` keeping the spelling of every number that is not a plain whole number (as a
/// binary value holding its characters, which no JSON text can otherwise give). False when
/// the text is not JSON (or nests deeper than kMaxJsonDepth).
bool ReadSpelled(std::string_view text, OrderedJson& out);

/// Gives the numbers of `now` the spelling `was` had for them at the same place, where they
/// read back as the same float, and rotations their euler angles (see above).
void KeepSpellings(OrderedJson& now, const OrderedJson& was);

/// A saved scene: `now` (the keys saving owns) merged into the file's own top level, as the
/// layout above writes it. `wasText` is the file's text as it was, or empty when there was none.
std::string LayOutSceneFile(OrderedJson now, std::string_view wasText);

/// `j` as text in the layout above (no merging), ending in a newline.
std::string LayOut(const OrderedJson& j);

} // namespace sc::scenefile
