#pragma once
// The charset a web page declares, found as browsers find it before they read the page.
#include <string>
#include <string_view>

namespace qlk::sheet {

// The label a page declares in its first bytes `head`: in its XML declaration, or in a meta
// element (its charset, or the content type it stands for, "charset = x" with blanks too); empty
// when it declares none. What stands in a comment, in the text of a script, style sheet, title or
// the like, or in other text declares nothing. A page in UTF-16 without a mark is read for it
// too, its NUL bytes passed over.
std::string DeclaredCharset(std::string_view head);

}  // namespace qlk::sheet
