// The character codes each font shows on the pages, read from the content streams:
// what a font file must keep when it is cut down to the glyphs it draws.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <set>
#include <string>

namespace penrook {

struct ShownCodes {
  std::set<unsigned> codes;  // two-byte codes, as Identity-H fonts show them
  bool odd = false;          // a string of odd length: not two-byte codes
};

// The content's bytes: a stream's, or an array of streams' one after another.
std::string content_of(QPDFObjectHandle content);

// By the font dictionary's object: every code shown with it on a page or in a form
// the pages draw. A font that no content stream shows is absent.
std::map<QPDFObjGen, ShownCodes> shown_codes(QPDF& pdf);

}  // namespace penrook
