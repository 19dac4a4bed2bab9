// Small PDFs laid out the way the engine's print writes one, for the finishing's tests.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace penrook {

inline std::string deflate(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
           text.size());
  out.resize(size);
  return out;
}

// Numbered objects, a classic cross-reference table, a trailer naming the catalogue
// `root` and the information `info`.
inline std::string make_pdf(const std::vector<std::string>& objects, int root, int info) {
  std::string pdf = "%PDF-1.4\n%\xd3\xeb\xe9\xe1\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  return pdf + "trailer\n<</Size " + std::to_string(objects.size() + 1) + "\n/Root " +
         std::to_string(root) + " 0 R\n/Info " + std::to_string(info) + " 0 R>>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
}

}  // namespace penrook
