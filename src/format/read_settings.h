// A settings file's bytes to a document: decoded as text, then read as JSON
// (it starts with '{', or its name ends in .json) or as a filter list.
#pragma once

#include <cstddef>
#include <string>

#include "peq/peq_format.h"

namespace peq::format {

// doc (and form, which may be null) must be zeroed; name may be empty.
// False with the one-line refusal.
bool read_settings(const unsigned char* bytes, size_t length, const std::string& name,
                   peq_document& doc, peq_doc_form* form, std::string& message);

// What the reader left out or assumed, one line each.
std::string document_notes(const peq_document& doc);

}  // namespace peq::format
