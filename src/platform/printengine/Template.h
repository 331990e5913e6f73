#pragma once
// The print engine's own template files (rept/<id>.rmf): UTF-8 JSON of this shape.
//
//   {
//     "format": "quillark-template", "version": 1,
//     "page": {"width": 1000, "height": 1800, "orientation": "portrait",
//              "flowTop": 0, "flowBottom": 0},
//     "bands": [
//       {"kind": "page",   "height": 1800, "items": [ ... ]},
//       {"kind": "header", "height": 300,  "items": [ ... ]},
//       {"kind": "detail", "height": 60,   "items": [ ... ]},
//       {"kind": "footer", "height": 100,  "items": [ ... ]}
//     ]
//   }
//
// Lengths are whole tenths of a millimetre. `width` and `height` are the paper as it lies in
// the printer; "landscape" turns it, so the drawing area is then height wide. The page band is
// drawn on every page at the page's origin. The other bands flow from `flowTop` down: the
// header on every page, the detail band once per line (goods line of an order, row of a list),
// the footer once after the last line; a band that does not fit above `flowBottom` from the
// page's foot starts a new page. At most one band of each kind.
//
// Items, placed in their band:
//   {"type": "text",    "x":, "y":, "w":, "h":, "text": "收件人："}
//   {"type": "field",   "x":, "y":, "w":, "h":, "field": "shou.姓名"}
//   {"type": "barcode", "x":, "y":, "w":, "h":, "field": "shou.快递单号"}   (Code 128)
//   {"type": "line",    "x":, "y":, "w":, "h":, "pen": 3}   from (x, y) to (x + w, y + h)
//   {"type": "box",     "x":, "y":, "w":, "h":, "pen": 3}
// Texts and fields take "font" (family), "size" (points), "bold", "align" ("left", "center",
// "right") and "wrap"; a barcode may take "text" instead of "field".
// Fields: "shou.<column>" the order's head row, in the detail band the line's row;
// "tuser.<column>" the shop row; "sum.<column>" the column summed over the lines; "serial"
// the print serial; "printtime" the print time; "page" and "pages".
#include <QFont>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/SysUtils.h"

namespace qlk::print {

// A template file that cannot be used; the text says what is wrong in the program's words.
class ETemplateError : public Exception {
public:
    using Exception::Exception;
};

enum class ItemType { Text, Field, Barcode, Line, Box };
enum class BandKind { Page, Header, Detail, Footer };
enum class Align { Left, Center, Right };

struct Item {
    ItemType type = ItemType::Text;
    int x = 0, y = 0, w = 0, h = 0;
    std::string text;   // static text, or a barcode's fixed value
    std::string field;  // bound value
    std::string font = "SimSun";
    double size = 10;
    bool bold = false;
    Align align = Align::Left;
    bool wrap = false;
    int pen = 3;

    bool HasText() const { return type == ItemType::Text || type == ItemType::Field || type == ItemType::Barcode; }
    QFont Font() const;
};

struct Band {
    BandKind kind = BandKind::Page;
    int height = 0;
    std::vector<Item> items;
};

struct Template {
    int width = 1000;
    int height = 1800;
    bool landscape = false;
    int flowTop = 0;
    int flowBottom = 0;
    std::vector<Band> bands;

    // The drawing area, turned for landscape.
    int PageWidth() const { return landscape ? height : width; }
    int PageHeight() const { return landscape ? width : height; }
    const Band* Find(BandKind kind) const;
    Band* Find(BandKind kind);
};

// Limits that keep a damaged or hostile file from exhausting the program.
inline constexpr std::size_t kMaxTemplateBytes = 2 * 1024 * 1024;
inline constexpr int kMaxPageLength = 20000;  // two metres
inline constexpr std::size_t kMaxItems = 2000;

// Raises ETemplateError for anything but a well-formed template of this version.
Template ParseTemplate(const std::string& bytes);
Template LoadTemplate(const std::filesystem::path& file);
std::string TemplateJson(const Template& layout);
// Replaces the file through a temporary file in the same folder and a rename.
void SaveTemplate(const Template& layout, const std::filesystem::path& file);

// The fields a template may bind, for the designer's list: {field, caption}.
struct FieldChoice {
    const char* field;
    const char* caption;
};
const std::vector<FieldChoice>& FieldChoices();
// True when `field` names something the engine can fill.
bool KnownField(const std::string& field);

const char* BandCaption(BandKind kind);

// Whether the template shows an order's lines (a detail band or a sum).
bool UsesLines(const Template& layout);

}  // namespace qlk::print
